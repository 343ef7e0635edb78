#include "Services/WindowPreviews/WindowPreviewActionService.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Services/WindowPreviews/WindowPreviewActionQueue.hpp"

#include <algorithm>

namespace quaymark {

using platform::AccessibilityValue;

const FixedSchedule& WindowPreviewActionService::closeSettleDelays()
{
    static const FixedSchedule delays{Duration(20), Duration(40), Duration(80), Duration(160)};
    return delays;
}

WindowPreviewActionService::WindowPreviewActionService(const platform::Platform& platform,
                                                       std::shared_ptr<WindowPreviewActionQueue> queue,
                                                       WindowPreviewAXWindowResolver::RemoteResolver remoteResolver,
                                                       Sleeper& sleeper)
    : m_accessibility(platform.accessibility),
      m_windowServer(platform.windowServer),
      m_queue(std::move(queue)),
      m_remoteResolver(remoteResolver ? std::move(remoteResolver)
                                      : WindowPreviewAXWindowResolver::platformRemoteResolver(platform.accessibility)),
      m_sleeper(&sleeper)
{
}

std::optional<bool> WindowPreviewActionService::booleanAttribute(const platform::Accessibility& accessibility,
                                                                 const QString& attribute,
                                                                 const platform::AccessibilityElement& element)
{
    const auto value = accessibility.copyAttribute(element, attribute);
    if (!value)
        return std::nullopt;
    if (const auto* flag = std::get_if<bool>(&value->storage()))
        return *flag;
    return std::nullopt;
}

bool WindowPreviewActionService::pressButton(platform::Accessibility& accessibility, const QString& attribute,
                                             const platform::AccessibilityElement& element)
{
    const auto value = accessibility.copyAttribute(element, attribute);
    if (!value)
        return false;
    const auto* button = std::get_if<platform::AccessibilityElement>(&value->storage());
    if (!button || button->isNull())
        return false;
    return accessibility.performAction(*button, platform::ax::kPress).has_value();
}

namespace {

QCoro::Task<bool> windowPreviewActionAnswer(bool answer)
{
    co_return answer;
}

} // namespace

// Not a coroutine itself: the service's copy travels in the queued operation.
QCoro::Task<bool> WindowPreviewActionService::perform(WindowPreviewAction action, WindowPreviewSnapshot snapshot) const
{
    if (!m_accessibility || !m_accessibility->isProcessTrusted() || !m_queue)
        return windowPreviewActionAnswer(false);
    // The operation holds no reference to the queue: the queue must not be released on its own thread.
    WindowPreviewActionService body = *this;
    body.m_queue.reset();
    WindowPreviewActionQueue::Operation operation = [body = std::move(body), action, snapshot] {
        return body.performNow(action, snapshot);
    };
    return m_queue->run(std::move(operation));
}

bool WindowPreviewActionService::performNow(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot) const
{
    auto& accessibility = *m_accessibility;
    const auto appElement = accessibility.applicationElement(snapshot.ownerPID);
    (void)accessibility.setMessagingTimeout(appElement, messagingTimeout);
    const auto window = WindowPreviewAXWindowResolver::element(accessibility, snapshot, appElement, m_remoteResolver);
    if (!window)
        return false;
    (void)accessibility.setMessagingTimeout(*window, messagingTimeout);
    switch (action) {
    case WindowPreviewAction::minimize: {
        const bool minimized = booleanAttribute(accessibility, platform::ax::kMinimized, *window).value_or(snapshot.isMinimized);
        return accessibility.setAttribute(*window, platform::ax::kMinimized, AccessibilityValue(!minimized)).has_value();
    }
    case WindowPreviewAction::toggleFullscreen: {
        const bool fullscreen = booleanAttribute(accessibility, platform::ax::kFullScreen, *window).value_or(false);
        return accessibility.setAttribute(*window, platform::ax::kFullScreen, AccessibilityValue(!fullscreen)).has_value();
    }
    case WindowPreviewAction::close: {
        if (snapshot.isFullscreen || booleanAttribute(accessibility, platform::ax::kFullScreen, *window).value_or(false)) {
            (void)accessibility.setAttribute(*window, platform::ax::kFullScreen, AccessibilityValue(false));
            m_sleeper->sleep(leaveFullscreenPause);
        }
        // Leaving full screen may have given the window a new element.
        auto target = WindowPreviewAXWindowResolver::element(accessibility, snapshot, appElement, m_remoteResolver)
                          .value_or(*window);
        (void)accessibility.setMessagingTimeout(target, messagingTimeout);
        if (!pressButton(accessibility, platform::ax::kCloseButton, target))
            return false;
        waitForCloseToSettle(snapshot);
        return true;
    }
    }
    return false;
}

void WindowPreviewActionService::waitForCloseToSettle(const WindowPreviewSnapshot& snapshot) const
{
    runFixedSchedule(closeSettleDelays(), *m_sleeper, [this, &snapshot](int) {
        if (!m_windowServer)
            return false;
        // A server that gives no list says nothing of the window: the wait goes on.
        const auto windows = m_windowServer->windowList(platform::WindowListOption::None);
        if (!windows)
            return false;
        return std::none_of(windows->cbegin(), windows->cend(), [&snapshot](const platform::WindowServerWindow& window) {
            return window.number == snapshot.id && window.ownerPid == snapshot.ownerPID;
        });
    });
}

} // namespace quaymark
