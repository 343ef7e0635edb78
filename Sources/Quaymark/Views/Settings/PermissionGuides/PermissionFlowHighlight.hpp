#pragma once

#include "Models/Permissions/PermissionEffectiveState.hpp"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>

#include <optional>

class QWidget;

namespace quaymark {

// The place of a row in a group of rows drawn as one outlined block.
enum class PermissionFlowHighlightPosition { top, middle, bottom };

// The highlight's fixed colours (sRGB, opaque).
namespace PermissionFlowHighlightStyle {
QColor darkBackgroundColor(); // #293641
QColor lightBackgroundColor(); // #E3F1FF
QColor darkBorderColor(); // #5A9DCB
QColor darkTitleColor(); // #E5E7E8
} // namespace PermissionFlowHighlightStyle

// The open outline of a row joined to the highlighted row above it: the two sides and the
// bottom, without the top edge the row above already drew.
struct PermissionFlowJoinedBorder {
    PermissionFlowHighlightPosition position = PermissionFlowHighlightPosition::middle;

    // The outline in `rect`, inset by half a point; rounded bottom corners (radius 8, or half the
    // width or height when smaller) for a bottom row. Not closed.
    QPainterPath path(const QRectF& rect) const;
};

// What one row of the permissions page is in the current flow.
struct PermissionFlowHighlightOptions {
    // The row's state in the flow; none when the row is not part of one.
    std::optional<PermissionEffectiveState> state;
    // A flow is shown on the page.
    bool isGuidanceActive = false;
    PermissionFlowHighlightPosition position = PermissionFlowHighlightPosition::top;
    // The row directly follows another highlighted row and shares its edge.
    bool joinsPreviousHighlight = false;
    // How far fill and border reach beyond the row's leading and trailing edges.
    double leadingOutset = 0;
    double trailingOutset = 0;

    bool operator==(const PermissionFlowHighlightOptions&) const = default;
};

// What a highlight draws for its options, given the flags of the enclosing highlight; a pure rule.
struct PermissionFlowHighlightAppearance {
    enum class Fill { none, veil, highlight };

    bool contentIsDimmed = false;
    bool contentNeedsAttention = false;
    // Saturation 0 and opacity 0.22 for a row outside a shown flow; 1 and 1 otherwise.
    double saturation = 1;
    double opacity = 1;
    Fill fill = Fill::none;
    bool drawsBorder = false;
    bool drawsJoinedBorder = false;
    // The foreground: the primary colour unless the row is part of the flow.
    bool usesHighlightForeground = false;

    static PermissionFlowHighlightAppearance of(const PermissionFlowHighlightOptions& options, bool parentIsDimmed,
                                                bool parentNeedsAttention);

    // In the row's coordinates: the fill reaches the outsets beyond the sides; the border's frame
    // is that, inset 1 on the sides, 1 at the top of a top row and 1 at the bottom of a bottom row.
    static QRectF fillRect(const QRectF& row, const PermissionFlowHighlightOptions& options);
    static QRectF borderRect(const QRectF& row, const PermissionFlowHighlightOptions& options);
    // The rounded rectangle of a position (radius 8 at the top of a top row, at the bottom of a
    // bottom row, none in the middle), stroked inside its bounds when `insetForStroke`.
    static QPainterPath roundedShape(const QRectF& rect, PermissionFlowHighlightPosition position,
                                     bool insetForStroke);
    // The outline stroked over a row of the flow (empty for a row outside it): the joined open
    // outline when it joins the row above, else the closed rounded shape of its border frame.
    static QPainterPath borderPath(const QRectF& row, const PermissionFlowHighlightOptions& options);

    bool operator==(const PermissionFlowHighlightAppearance&) const = default;
};

// The marking of one permission row of a flow: a tinted fill behind the row and a thin border
// over it (joined into one block with the highlighted row above), or, outside a shown flow, a
// greyed, veiled row. It hands the flags down to what the row holds: the dimmed switches draw a
// faint track and the attention texts pulse. Child of the row; main thread.
class PermissionFlowHighlight final : public QObject {
    Q_OBJECT
public:
    // Marks `row` (replacing the options of an earlier highlight of it) and returns the highlight.
    // Apply it once the row's content is built: the switches and attention texts in the row read
    // the flags then and on every change of the options.
    static PermissionFlowHighlight* apply(QWidget* row, const PermissionFlowHighlightOptions& options);
    // The highlight of `row`, or null.
    static PermissionFlowHighlight* of(const QWidget* row);
    // Takes its layers with it (they live in the row's parent).
    ~PermissionFlowHighlight() override;

    const PermissionFlowHighlightOptions& options() const { return m_options; }
    PermissionFlowHighlightAppearance appearance() const;
    QWidget* row() const { return m_row; }

    // The flags a widget sees from the highlights around it (false outside any).
    static bool isDimmed(const QWidget* widget);
    static bool needsAttention(const QWidget* widget);

    // The drawn layers, siblings of the row behind and over it (null when nothing is drawn).
    QWidget* backdrop() const;
    QWidget* border() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PermissionFlowHighlight(QWidget* row);
    void refresh();
    void placeLayers();

    QPointer<QWidget> m_row;
    PermissionFlowHighlightOptions m_options;
    class Layer;
    QPointer<Layer> m_backdrop;
    QPointer<Layer> m_border;
};

} // namespace quaymark
