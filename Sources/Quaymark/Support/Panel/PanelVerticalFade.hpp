#pragma once

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>

#include <optional>
#include <utility>

namespace quaymark {

// Fades a view's top and bottom edges: fully visible in the middle, transparent over `topHeight`
// points at its top edge and `bottomHeight` points at its bottom edge; a height of 0 gives a hard
// edge. Each fade takes at most half of the view's height. A bottom inset keeps the lowest points
// of the view clear, the bottom fade ending above them.
namespace PanelVerticalFade {
// The opacity mask, top to bottom over the view's bounding box.
QLinearGradient mask(double viewHeight, double topHeight, double bottomHeight, double bottomInset = 0);
void apply(QGraphicsOpacityEffect* effect, double viewHeight, double topHeight, double bottomHeight,
           double bottomInset = 0);
// The stops of a bottom fade ending `bottomInset` points above the bottom edge of a view `h` high.
void addBottomFade(QLinearGradient& gradient, double h, double bottomHeight, double bottomInset);
} // namespace PanelVerticalFade

// An opacity effect for views whose mask fades only their edges (a vertical gradient in the
// bounding box's coordinates, opaque between the fades). A repaint that lies wholly inside the
// opaque rows is drawn straight through, so a small animation in the middle of a long list
// repaints only its own pixels; any other repaint goes through the masked picture of the whole
// view, as QGraphicsOpacityEffect does (so does every repaint while the opacity is below 1; it
// starts at 1). Main thread.
class EdgeFadeEffect : public QGraphicsOpacityEffect {
public:
    explicit EdgeFadeEffect(QObject* parent = nullptr);

    // The rows of a view `height` high that `mask` leaves fully visible, as [top, bottom) in whole
    // pixels; none when the mask is not such a gradient or hides every row.
    static std::optional<std::pair<int, int>> opaqueRows(const QBrush& mask, int height);

    // How many draws went straight through and how many through the masked picture (for tests).
    int directDraws() const { return m_directDraws; }
    int maskedDraws() const { return m_maskedDraws; }

    // While one lives, every edge fade draws its view straight through, unmasked: for renders
    // whose picture nobody sees (the panel's keep-warm render), where the masked picture would be
    // made and thrown away. Main thread.
    class UnmaskedScope {
    public:
        UnmaskedScope() { ++s_unmaskedScopes; }
        ~UnmaskedScope() { --s_unmaskedScopes; }
        UnmaskedScope(const UnmaskedScope&) = delete;
        UnmaskedScope& operator=(const UnmaskedScope&) = delete;
    };

protected:
    void draw(QPainter* painter) override;

private:
    bool drawMaskedEdgesOnly(QPainter* painter);

    int m_directDraws = 0;
    int m_maskedDraws = 0;
    static inline int s_unmaskedScopes = 0;
};

} // namespace quaymark
