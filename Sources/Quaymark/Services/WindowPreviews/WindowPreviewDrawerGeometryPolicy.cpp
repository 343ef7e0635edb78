#include "Services/WindowPreviews/WindowPreviewDrawerGeometryPolicy.hpp"

#include "Support/Panel/PanelCompositionLayout.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

using namespace AppKitRect;

std::optional<QUuid> WindowPreviewReservedID::shortcutID(const QString& appID, const QString& prefix)
{
    if (!appID.startsWith(prefix))
        return std::nullopt;
    const QUuid id = QUuid::fromString(QStringView(appID).mid(prefix.size()));
    if (id.isNull())
        return std::nullopt;
    return id;
}

namespace WindowPreviewDrawerGeometryPolicy {

namespace {

double wpdGeometryTrailingRoom(const QRectF& s, const QRectF& p)
{
    return maxX(s) - (maxX(p) + kPanelGap);
}

double wpdGeometryLeadingRoom(const QRectF& s, const QRectF& p)
{
    return (minX(p) - kPanelGap) - minX(s);
}

// The window section's height for n cards in c columns.
double wpdGeometrySectionHeight(int n, int columns)
{
    if (n < 1)
        return kEmptySectionHeight;
    const double h = n == 1 ? kSingleCardHeight : kCardHeight;
    const int rows = (n + columns - 1) / columns;
    return h * rows + kCardGap * (rows - 1) + kSectionChrome;
}

double wpdGeometryWidth(int columns)
{
    return kCardWidth * columns + kGridMargins + kCardGap * (columns - 1);
}

// Steps shared by both frame functions: the horizontal room is measured from the fixed edge.
QRectF wpdGeometryFrame(double fixedEdge, double room, const QRectF& icon, int n,
                        const WindowPreviewRecentActivityExtent& recentActivity, double footer, const QRectF& a,
                        WindowPreviewDrawerSide side)
{
    const double top = std::min(maxY(a), std::max(maxY(icon), minY(a)));
    const double heightRoom = std::max(top - minY(a), 1.0);
    const double w = std::max(room - kGridMargins, kCardWidth);
    const int fit = std::max(1, static_cast<int>(std::floor((w + kCardGap) / kColumnPitch)));
    const int allowed = std::min(fit, std::max(n, 1));
    const auto natural = [&](int c) { return recentActivity ? recentActivity(c) : 0.0; };
    const auto total = [&](int c) { return footer + wpdGeometrySectionHeight(n, c) + natural(c); };
    int columns = allowed;
    for (int c = 1; c <= allowed; ++c) {
        if (total(c) <= heightRoom) {
            columns = c;
            break;
        }
    }
    const double height = std::min(heightRoom, total(columns));
    const double width = wpdGeometryWidth(columns);
    const double x = side == WindowPreviewDrawerSide::trailing ? fixedEdge : fixedEdge - width;
    return QRectF(x, top - height, width, height);
}

} // namespace

WindowPreviewDrawerSide side(const QRectF& screenFrame, const QRectF& mainPanelFrame)
{
    const double trailing = wpdGeometryTrailingRoom(screenFrame, mainPanelFrame);
    if (trailing >= kMinimumWidth)
        return WindowPreviewDrawerSide::trailing;
    return wpdGeometryLeadingRoom(screenFrame, mainPanelFrame) > trailing ? WindowPreviewDrawerSide::leading
                                                                          : WindowPreviewDrawerSide::trailing;
}

WindowPreviewDrawerArea availableArea(const QRectF& s, const QRectF& p)
{
    const double y = std::min(maxY(s) - 1, std::max(minY(s), minY(p)));
    const double height = std::max(maxY(s) - y, 1.0);
    if (side(s, p) == WindowPreviewDrawerSide::leading) {
        const double right = std::max(minX(s) + 1, std::min(maxX(s), minX(p) - kPanelGap));
        return {QRectF(minX(s), y, std::max(right - minX(s), 1.0), height), WindowPreviewDrawerSide::leading};
    }
    const double x = std::min(maxX(s) - 1, std::max(minX(s), maxX(p) + kPanelGap));
    return {QRectF(x, y, std::max(maxX(s) - x, 1.0), height), WindowPreviewDrawerSide::trailing};
}

QRectF frame(const QRectF& iconFrame, int windowCount, const WindowPreviewRecentActivityExtent& recentActivity,
             double footerHeight, const WindowPreviewDrawerArea& area)
{
    const QRectF& a = area.frame;
    const bool trailing = area.side == WindowPreviewDrawerSide::trailing;
    return wpdGeometryFrame(trailing ? minX(a) : maxX(a), a.width(), iconFrame, windowCount, recentActivity,
                            footerHeight, a, area.side);
}

QRectF frame(const QRectF& currentFrame, const QRectF& iconFrame, int windowCount,
             const WindowPreviewRecentActivityExtent& recentActivity, const WindowPreviewDrawerArea& area)
{
    const QRectF& a = area.frame;
    if (area.side == WindowPreviewDrawerSide::trailing) {
        const double x = std::max(minX(currentFrame), minX(a));
        return wpdGeometryFrame(x, maxX(a) - x, iconFrame, windowCount, recentActivity, 0, a, area.side);
    }
    const double right = std::min(maxX(currentFrame), maxX(a));
    return wpdGeometryFrame(right, right - minX(a), iconFrame, windowCount, recentActivity, 0, a, area.side);
}

double recentActivityHeight(double totalHeight, double naturalHeight, int windowCount)
{
    if (naturalHeight < kMinimumRecentActivityHeight)
        return 0;
    const double reserve = windowCount > 1 ? 206 : 182;
    double h = std::max(std::max(totalHeight - 20, 1.0) - reserve, 0.0);
    h = std::min(h, naturalHeight);
    return h >= kMinimumRecentActivityHeight ? h : 0;
}

bool isNearlyEqual(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5 && std::abs(a.width() - b.width()) < 0.5
           && std::abs(a.height() - b.height()) < 0.5;
}

} // namespace WindowPreviewDrawerGeometryPolicy

namespace WindowPreviewDrawerFrameResolution {

namespace {

bool wpdResolutionIntersects(const QRectF& a, const QRectF& b)
{
    return a.width() > 0 && a.height() > 0 && b.width() > 0 && b.height() > 0 && minX(a) < maxX(b) && minX(b) < maxX(a)
           && minY(a) < maxY(b) && minY(b) < maxY(a);
}

// A drawer wider than the room beside the panel is moved back onto the screen.
QRectF wpdResolutionKeptOnScreen(QRectF frame, const QRectF& visible)
{
    if (maxX(frame) > maxX(visible))
        frame.moveLeft(maxX(visible) - frame.width());
    if (minX(frame) < minX(visible))
        frame.moveLeft(minX(visible));
    return frame;
}

} // namespace

std::optional<platform::Display> screen(const QRectF& iconFrame, const QRectF& mainPanelFrame,
                                        const QList<platform::Display>& screens)
{
    for (const auto& s : screens)
        if (wpdResolutionIntersects(s.frame, iconFrame))
            return s;
    // The screen holding the panel: the one it overlaps most.
    const platform::Display* best = nullptr;
    double bestArea = 0;
    for (const auto& s : screens) {
        const QRectF overlap = s.frame.intersected(mainPanelFrame);
        const double area = overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    if (best)
        return *best;
    for (const auto& s : screens)
        if (s.isPrimary)
            return s;
    if (!screens.isEmpty())
        return screens.first();
    return std::nullopt;
}

std::optional<QRectF> frame(const WindowPreviewDrawerFrameRequest& r, const WindowPreviewDrawerContentMetrics& m)
{
    namespace G = WindowPreviewDrawerGeometryPolicy;
    namespace ID = WindowPreviewReservedID;
    const auto display = screen(r.iconFrame, r.mainPanelFrame, r.screens);
    if (!display)
        return std::nullopt;
    const QRectF& icon = r.iconFrame;
    const QRectF& p = r.mainPanelFrame;
    const WindowPreviewDrawerArea area = G::availableArea(display->visibleFrame, p);
    const QRectF& a = area.frame;
    const bool trailing = area.side == WindowPreviewDrawerSide::trailing;
    const auto stackX = [&](double width) { return trailing ? minX(a) : maxX(a) - width; };

    if (r.appID == ID::volumes) {
        const double bottom = std::min(maxY(a), std::max(minY(a), std::min(minY(p), minY(icon))));
        const double content = m.volumeStackContentHeight ? m.volumeStackContentHeight() : 0;
        const double height = std::min(std::max(maxY(a) - bottom, 1.0), content + G::kStackChrome);
        return wpdResolutionKeptOnScreen(QRectF(stackX(G::kStackWidth), bottom, G::kStackWidth, height),
                                         display->visibleFrame);
    }
    if (r.appID == ID::players) {
        const double top = std::min(maxY(a), std::max(minY(a), std::max(maxY(icon), maxY(p))));
        const double content = m.playerStackContentHeight ? m.playerStackContentHeight() : 0;
        const double height = std::min(std::max(top - minY(a), 1.0), content + G::kStackChrome);
        return wpdResolutionKeptOnScreen(QRectF(stackX(G::kStackWidth), top - height, G::kStackWidth, height),
                                         display->visibleFrame);
    }

    const bool notTrash = r.appID != ID::trash;
    const auto websiteID = ID::shortcutID(r.appID, ID::websitePrefix);
    std::optional<WindowPreviewWebShortcutMetrics> web;
    if (websiteID && m.webShortcut)
        web = m.webShortcut(*websiteID);

    bool isShortcut = false;
    int shortcutCards = 0;
    if (web) {
        isShortcut = true;
        shortcutCards = web->pageCount;
    } else if (const auto linkID = ID::shortcutID(r.appID, ID::linkPrefix)) {
        isShortcut = true;
        shortcutCards = m.linkCardCount ? m.linkCardCount(*linkID) : 0;
    }

    const int cards = isShortcut ? shortcutCards : (notTrash ? r.windowCount : 1);
    WindowPreviewRecentActivityExtent recent;
    if (web)
        recent = web->recentlyClosed;
    else if (!isShortcut && notTrash)
        recent = r.recentActivity;

    double footer = 0;
    if (websiteID) {
        const double caption = web ? web->captionHeight : 0;
        // Without a matching shortcut the identifier is laid out as a plain one, with no tabs.
        footer = caption + (m.webPermissionFooterHeight ? m.webPermissionFooterHeight(web ? cards : 0) : 0);
    } else if (!isShortcut && notTrash && m.needsScreenRecordingNotice && m.needsScreenRecordingNotice(r.appID)) {
        footer = 36;
    }
    return wpdResolutionKeptOnScreen(G::frame(icon, cards, recent, footer, area), display->visibleFrame);
}

} // namespace WindowPreviewDrawerFrameResolution

} // namespace quaymark
