#include "Services/Apps/NewWindowCommandService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/NewWindowActionPolicy.hpp"
#include "Foundation/ProcessRunner.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"
#include "X11/X11DesktopEntries.hpp"

#include <QFileInfo>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quaymark {

namespace {

using platform::Accessibility;
using platform::AccessibilityElement;

using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kMenu;

std::optional<AccessibilityElement> elementAttribute(Accessibility& ax, const QString& attribute,
                                                     const AccessibilityElement& element)
{
    ax.setMessagingTimeout(element, NewWindowCommandService::messagingTimeout);
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toElement() : std::nullopt;
}

QList<AccessibilityElement> children(Accessibility& ax, const AccessibilityElement& element)
{
    ax.setMessagingTimeout(element, NewWindowCommandService::messagingTimeout);
    const auto value = ax.copyAttribute(element, QStringLiteral("AXChildren"));
    if (!value)
        return {};
    return value->toElements().value_or(QList<AccessibilityElement>());
}

std::optional<QString> stringAttribute(Accessibility& ax, const QString& attribute, const AccessibilityElement& element)
{
    ax.setMessagingTimeout(element, NewWindowCommandService::messagingTimeout);
    const auto value = ax.copyAttribute(element, attribute);
    return value ? value->toString() : std::nullopt;
}

bool isMenu(Accessibility& ax, const AccessibilityElement& element)
{
    return stringAttribute(ax, kRole, element) == kMenu;
}

// A worker of the global pool runs the job; the future carries its answer back.
template <typename F>
QFuture<std::invoke_result_t<F>> runDetached(F job)
{
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    SerialQueue::runConcurrently([promise, job = std::move(job)]() mutable {
        promise->addResult(job());
        promise->finish();
    });
    return future;
}

} // namespace

NewWindowCommandService::NewWindowCommandService(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

QCoro::Task<bool> NewWindowCommandService::perform(qint32 processIdentifier)
{
    // A process that has gone (or never was) gets nothing.
    if (!m_deps.workspace || !m_deps.workspace->application(processIdentifier))
        co_return false;
    if (!m_deps.accessibility || !m_deps.accessibility->isProcessTrusted()) {
        const bool started = co_await startAnotherInstance(processIdentifier);
        co_return started;
    }
    // The job keeps the accessibility alive on its own; the clock is the program's, which outlives it.
    const Clock& clock = m_deps.clock ? *m_deps.clock : static_cast<const Clock&>(SystemClock::shared());
    auto future = runDetached([accessibility = m_deps.accessibility, &clock, processIdentifier] {
        return pressNewWindowMenuItem(*accessibility, clock, processIdentifier);
    });
    // Awaited into a local: GCC 12 destroys coroutine parameters twice after "co_return co_await".
    const bool pressed = co_await future;
    if (pressed)
        co_return true;
    const bool started = co_await startAnotherInstance(processIdentifier);
    if (started)
        co_return true;
    co_return postNewWindowShortcut(processIdentifier);
}

bool NewWindowCommandService::pressNewWindowMenuItem(Accessibility& ax, const Clock& clock, qint32 processIdentifier)
{
    const Duration deadline = clock.monotonic() + menuSearchDeadline;
    const auto beforeDeadline = [&] { return clock.monotonic() < deadline; };

    const AccessibilityElement application = ax.applicationElement(processIdentifier);
    ax.setMessagingTimeout(application, messagingTimeout);
    const auto menuBar = elementAttribute(ax, QStringLiteral("AXMenuBar"), application);
    if (!menuBar)
        return false;

    for (const AccessibilityElement& topLevel : children(ax, *menuBar)) {
        if (!beforeDeadline())
            continue;
        std::optional<AccessibilityElement> menu;
        for (const AccessibilityElement& child : children(ax, topLevel)) {
            if (isMenu(ax, child)) {
                menu = child;
                break;
            }
        }
        if (!menu)
            continue;
        for (const AccessibilityElement& item : children(ax, *menu)) {
            if (!beforeDeadline())
                continue;
            const QString title = stringAttribute(ax, QStringLiteral("AXTitle"), item).value_or(QString());
            if (!NewWindowMenuTitlePolicy::matches(title))
                continue;
            ax.setMessagingTimeout(item, messagingTimeout);
            if (const auto enabled = ax.copyAttribute(item, QStringLiteral("AXEnabled"));
                enabled && enabled->isNumber() && enabled->toBool() == false)
                continue;
            const auto itemChildren = children(ax, item);
            if (std::any_of(itemChildren.cbegin(), itemChildren.cend(),
                            [&](const AccessibilityElement& child) { return isMenu(ax, child); }))
                continue;
            if (ax.performAction(item, QStringLiteral("AXPress")))
                return true;
            if (ax.performAction(item, QStringLiteral("AXPick")))
                return true;
        }
    }
    return false;
}

QCoro::Task<bool> NewWindowCommandService::startAnotherInstance(qint32 processIdentifier)
{
    // The process may have gone while its menus were searched.
    const auto app = m_deps.startsAnotherInstance && m_deps.workspace ? m_deps.workspace->application(processIdentifier)
                                                                       : std::nullopt;
    if (!app || app->bundlePath.isEmpty())
        co_return false;
    auto future = runDetached([path = app->bundlePath] { return startEntryAgain(path); });
    const bool started = co_await future;
    co_return started;
}

bool NewWindowCommandService::startEntryAgain(const QString& entryPath)
{
    // A desktop entry is a few kilobytes; anything past this is no entry.
    constexpr qint64 largestEntry = 1 << 20;
    const std::optional<QByteArray> contents = platform::XdgUserDirectories::readSmallFile(entryPath, largestEntry);
    if (!contents)
        return false;
    const auto entry = platform::x11_desktop_entries::parse(QFileInfo(entryPath).fileName(), entryPath, *contents, {});
    // A terminal entry would need the user's terminal: the keystroke is left to try then.
    if (!entry || entry->terminal)
        return false;
    const auto request = platform::x11_desktop_entries::launchRequest(*entry, {}, {});
    return request && ProcessRunner::startDetached(*request).has_value();
}

bool NewWindowCommandService::postNewWindowShortcut(qint32 processIdentifier)
{
    if (!m_deps.keyEvents)
        return false;
    return m_deps.keyEvents->postKeyStroke(newWindowKey, static_cast<quint64>(platform::KeyModifier::Command),
                                           processIdentifier);
}

} // namespace quaymark
