#pragma once

#include "Models/WindowLayout/WindowLayoutOption.hpp"
#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"
#include "Views/WindowLayout/WindowLayoutColors.hpp"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QAbstractButton;
class QMenu;
class QVariantAnimation;

namespace quaymark {

// The layout palette of one display: a header (the application's icon, a one-line caption, the
// restore-size button and the more menu) above three tiles, each a small screen that shows where
// its layout puts the window. Hover comes from the shared model, never from the view's own
// pointer; the view reports where its tiles, spots and buttons lie back into the model. The
// palettes of other displays than the model's current one are dimmed. Main thread.
class WindowLayoutPaletteView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPadding = 14;
    static constexpr double kSpacing = 12;
    static constexpr double kTileSpacing = 10;
    static constexpr double kTilePadding = 8;
    static constexpr double kHeaderHeight = 24;
    static constexpr double kHeaderButtonSide = 24;
    static constexpr double kHeaderButtonSpacing = 4;
    static constexpr double kPortraitHeaderMinimumWidth = 240;
    static constexpr double kTitleInset = 60;
    static constexpr double kCornerRadius = 16;
    static constexpr double kDimmedOpacity = 0.4;
    static constexpr int kDimDurationMs = 150;

    struct Configuration {
        quint32 displayID = 0;
        bool isPortrait = false;
        bool showsQuarters = false;
        QSizeF iconSize{96, 60}; // each tile's small screen
        QSizeF visibleSize;      // the display's visible area
    };

    WindowLayoutPaletteView(WindowLayoutPaletteModel* model, Configuration configuration, QWidget* parent = nullptr);
    ~WindowLayoutPaletteView() override;

    const Configuration& configuration() const { return m_configuration; }
    QSize sizeHint() const override;

    // What the header says now.
    QString caption() const;
    // The regions as reported to the model, in the palette's coordinates.
    const QList<WindowLayoutPaletteModel::Region>& regions() const { return m_regions; }
    // The previewed unit rectangle of a tile's option now (the hovered spot's, in keep-size mode
    // where the window goes at its size).
    QRectF previewRect(const WindowLayoutOption& option) const;
    double currentOpacity() const { return m_opacity; }
    // The more menu as it would open now (built afresh each time).
    QMenu* buildMoreMenu();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tile {
        WindowLayoutOption option;
        QRectF frame; // the padded tile, palette coordinates
        QAbstractButton* button = nullptr;
    };

    void modelChanged();
    // Lays the header buttons and the tiles out again when what decides them changed.
    void relayout();
    std::optional<WindowLayoutPaletteModel::Hover> hoverHere() const;
    std::optional<WindowLayoutPaletteModel::Control> controlHere() const;
    double headerWidth() const;
    QSizeF tileSize() const;
    void paintHeader(QPainter& painter, const WindowLayoutColors& colors) const;
    void paintHeaderButton(QPainter& painter, const QRectF& rect, const QString& icon, bool hovered,
                           const WindowLayoutColors& colors) const;
    void paintTile(QPainter& painter, const Tile& tile, const WindowLayoutColors& colors) const;
    QRectF restoreFrame() const;
    QRectF moreFrame() const;

    QPointer<WindowLayoutPaletteModel> m_model;
    Configuration m_configuration;
    QList<Tile> m_tiles;
    QList<WindowLayoutPaletteModel::Region> m_regions;
    QAbstractButton* m_restoreButton = nullptr;
    QAbstractButton* m_moreButton = nullptr;
    bool m_laidOutKeepsSize = false;
    bool m_laidOutCanRestore = false;
    bool m_laidOut = false;
    std::optional<bool> m_wasCurrent;
    double m_opacity = 1;
    QVariantAnimation* m_dim = nullptr;
};

} // namespace quaymark
