#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/Conversations/ConversationPreview.hpp"
#include "Views/BrowserTabMenuRequest.hpp"
#include "Views/HorizontalAppHoverAction.hpp"

#include <QPoint>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// Which part of the running-apps area a view draws.
enum class RunningAppsContentScope : quint8 {
    all,
    horizontalOnly,
    horizontalTiles,
    verticalOnly,
    verticalToolbar,
    verticalNewItemButton,
    verticalStickyHeader,
};

// Callbacks of the panel around the running-apps views; each is optional.
struct RunningAppsViewCallbacks {
    std::function<void(const RunningAppInfo&, bool isHovering, const QRectF& screenFrame,
                       const HorizontalAppHoverPresentation&)>
        onHorizontalAppHover;
    std::function<void(const RunningAppInfo&)> onHorizontalAppClick;
    std::function<void(const RunningAppInfo&)> onHorizontalAppQuit;
    std::function<void(const RunningAppInfo&)> onHorizontalNewWindow;
    // A right click on an application's tile asks for its context menu at a global position;
    // answers whether one was shown (else the panel's own menu shows).
    std::function<bool(const RunningAppInfo&, const QPoint& globalPosition)> onAppContextMenu;
    std::function<void(bool isHovering)> onBrowserTabPreviewExclusionHover;
    std::function<void()> onBrowserTabClick;
    // A tab row asks for its context menu; the panel builds it fresh and pops it up.
    std::function<void(const BrowserTabMenuRequest&)> onBrowserTabContextMenu;
    // The pointer entered or left a tab row: its preview target, the new flag and the row's last
    // reported frame in screen coordinates (none before the row reported one).
    std::function<void(const BrowserTabPreviewTarget&, bool isHovering, const std::optional<QRectF>& rowFrame)>
        onBrowserTabHover;
    // The pointer entered or left a conversation row: its card, the new flag and the row's frame
    // in screen coordinates (none when the row is not registered or not in a window).
    std::function<void(const ConversationPreview&, bool isHovering, const std::optional<QRectF>& rowFrame)>
        onConversationHover;
};

} // namespace quaymark
