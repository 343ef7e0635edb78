#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace quaymark {

// How a drawer sits beside the main panel.
enum class HoverDrawerLayoutRole {
    anchored, // opens next to a hovered item, vertically centred on the panel
    quick,    // opened from the panel's own buttons, top-aligned with it
};
enum class HoverDrawerFramePolicy { automatic, externallyManaged };
enum class HoverDrawerHeightPolicy { followsMainPanel, externallyManaged };
enum class HoverDrawerOpeningPresentation { offsetFromFinal, fromMainPanelEdge };

// The placement rules of the hover drawers. Pure; AppKit screen coordinates.
namespace HoverDrawerPlacement {

struct SizingInputs {
    QRectF mainFrame;      // the panel's resting frame
    QRectF visibleFrame;   // of the screen that holds the panel
    double currentHeight;  // the drawer window's height now
    bool centeredQuickLayout; // a quick drawer beside a centred panel
};

struct SizingRules {
    std::function<double(double available)> width;
    double minWidth = 0;
    double minHeight = 0;
    double panelGap = 8;
    HoverDrawerLayoutRole layoutRole = HoverDrawerLayoutRole::quick;
    HoverDrawerHeightPolicy heightPolicy = HoverDrawerHeightPolicy::followsMainPanel;
};

// The width available beside the panel for this drawer.
double availableWidth(const SizingRules& rules, const SizingInputs& inputs);
// The drawer's size: its preferred width within the room, as tall as the panel (or as it is) but
// never taller than the visible frame minus 16 unless its minimum height is larger.
QSizeF size(const SizingRules& rules, const SizingInputs& inputs);

// Right of the panel, pushed left when it does not fit (never past the left margin); top-aligned
// (quick) or centred (anchored) on the panel; the top margin wins when it does not fit.
QRectF besidePanel(const QSizeF& size, const QRectF& mainFrame, const QRectF& visibleFrame, double gap,
                   HoverDrawerLayoutRole role);

// Where the opening slide starts (and the closing slide ends) for a final frame.
QRectF slideFrame(const QRectF& finalFrame, const QRectF& mainFrame, HoverDrawerOpeningPresentation presentation,
                  double offset);

// The 56 x 56 square around the point a drawer was opened at.
QRectF anchorFrame(const QPointF& anchorPoint);
// The corridor from the anchor square to the drawer's near edge, one anchor-height (plus the
// tolerance) tall; the zero rectangle without an anchor.
QRectF bridgeFrame(const std::optional<QRectF>& anchor, const QRectF& drawerFrame, double hoverOutset);

} // namespace HoverDrawerPlacement

} // namespace quaymark
