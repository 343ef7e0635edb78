#pragma once

#include "Platform/Workspace/Display.hpp"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

// Reserved identifiers of the pseudo applications other widgets hand to the window-preview drawer.
namespace WindowPreviewReservedID {
inline const QString trash = QStringLiteral("quaymark.utility.trash");
inline const QString volumes = QStringLiteral("quaymark.utility.volumes");
inline const QString players = QStringLiteral("quaymark.utility.players");
inline const QString utilityPrefix = QStringLiteral("quaymark.utility.");
inline const QString websitePrefix = QStringLiteral("quaymark.website.");
inline const QString linkPrefix = QStringLiteral("quaymark.link.");
// The shortcut a "quaymark.website." or "quaymark.link." identifier names, when the rest parses.
std::optional<QUuid> shortcutID(const QString& appID, const QString& prefix);
} // namespace WindowPreviewReservedID

// The height the recent-activity sections need when laid out in a number of card columns.
using WindowPreviewRecentActivityExtent = std::function<double(int columns)>;

// Which side of the main panel the drawer hangs on.
enum class WindowPreviewDrawerSide { trailing, leading };

// The part of the screen beside the panel where the drawer may go, and which side that is.
struct WindowPreviewDrawerArea {
    QRectF frame;
    WindowPreviewDrawerSide side = WindowPreviewDrawerSide::trailing;
    bool operator==(const WindowPreviewDrawerArea&) const = default;
};

// Where the window-preview drawer goes and how large it is. Pure; AppKit screen coordinates
// (bottom-left origin, y up).
namespace WindowPreviewDrawerGeometryPolicy {

inline constexpr double kCardWidth = 240;
inline constexpr double kColumnPitch = 248;
inline constexpr double kCardGap = 8;
inline constexpr double kGridMargins = 20;
inline constexpr double kSingleCardHeight = 150;
inline constexpr double kCardHeight = 174;
inline constexpr double kSectionChrome = 52;
inline constexpr double kEmptySectionHeight = 202;
inline constexpr double kStackWidth = 300;
inline constexpr double kStackChrome = 52;
inline constexpr double kPanelGap = 8;
// One column and its margins: the narrowest drawer.
inline constexpr double kMinimumWidth = kCardWidth + kGridMargins;
inline constexpr double kMinimumRecentActivityHeight = 39;

// The drawer goes right of the panel unless the room there is narrower than one column while the
// room left of it is wider (a panel near the screen's right edge).
WindowPreviewDrawerSide side(const QRectF& screenFrame, const QRectF& mainPanelFrame);
// The area on the chosen side: 8 pt from the panel's edge, from the panel's bottom up; always at
// least 1 x 1 pt on the screen.
WindowPreviewDrawerArea availableArea(const QRectF& screenFrame, const QRectF& mainPanelFrame);

// The drawer hanging from the icon's top edge, as wide as it must be for its height to fit.
QRectF frame(const QRectF& iconFrame, int windowCount, const WindowPreviewRecentActivityExtent& recentActivity,
             double footerHeight, const WindowPreviewDrawerArea& area);
// As above without a footer, keeping an edge already placed further from the panel.
QRectF frame(const QRectF& currentFrame, const QRectF& iconFrame, int windowCount,
             const WindowPreviewRecentActivityExtent& recentActivity, const WindowPreviewDrawerArea& area);
// The height granted to recent activity within a drawer of a total height.
double recentActivityHeight(double totalHeight, double naturalHeight, int windowCount);

// Every one of x, y, width and height within 0.5 pt.
bool isNearlyEqual(const QRectF& a, const QRectF& b);

} // namespace WindowPreviewDrawerGeometryPolicy

// What a pinned web shortcut's previews need of the drawer.
struct WindowPreviewWebShortcutMetrics {
    int pageCount = 0;
    double captionHeight = 0;
    // The recently-closed section (none: no closed tabs).
    WindowPreviewRecentActivityExtent recentlyClosed;
};

// What the frame resolution reads of the content the drawer shows; each is optional and an unset
// one counts as nothing (no shortcut, no cards, no height).
struct WindowPreviewDrawerContentMetrics {
    std::function<std::optional<WindowPreviewWebShortcutMetrics>(const QUuid&)> webShortcut;
    std::function<double(int tabCount)> webPermissionFooterHeight;
    std::function<int(const QUuid&)> linkCardCount;
    std::function<double()> volumeStackContentHeight;
    std::function<double()> playerStackContentHeight;
    // A running application whose windows cannot be captured: room for the notice.
    std::function<bool(const QString& appID)> needsScreenRecordingNotice;
};

// One frame request of the drawer controller.
struct WindowPreviewDrawerFrameRequest {
    QString appID;
    QRectF iconFrame;
    QList<platform::Display> screens; // in the system's order
    QRectF mainPanelFrame;            // the panel's resting frame
    int windowCount = 0;              // 0 while the inventory is not stable
    WindowPreviewRecentActivityExtent recentActivity; // of this application; none: no sections
};

namespace WindowPreviewDrawerFrameResolution {
// The screen: the first whose frame meets the icon, else the panel's, else the primary one.
std::optional<platform::Display> screen(const QRectF& iconFrame, const QRectF& mainPanelFrame,
                                        const QList<platform::Display>& screens);
// The drawer's frame for the request, per content kind; none without any screen.
std::optional<QRectF> frame(const WindowPreviewDrawerFrameRequest& request, const WindowPreviewDrawerContentMetrics& metrics);
} // namespace WindowPreviewDrawerFrameResolution

} // namespace quaymark
