#include "Services/Accessibility/AccessibilityService.hpp"

#include "Foundation/Scheduler.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Services/Accessibility/AccessibilityReads.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"
#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"
#include "Services/Accessibility/SystemWindowTitlePolicy.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

namespace quaymark {

using platform::AccessibilityElement;

namespace {

using quaymark::platform::ax::kWindows;
using quaymark::platform::ax::kTitle;
using quaymark::platform::ax::kPosition;
using quaymark::platform::ax::kSize;
using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kSubrole;
using quaymark::platform::ax::kMinimized;
using quaymark::platform::ax::kFullScreen;

} // namespace

bool RuntimeStoreAccessibilityPromptRecord::wasPrompted() const
{
    return m_store.value<bool>(QString::fromLatin1(runtimeKey), false);
}

void RuntimeStoreAccessibilityPromptRecord::markPrompted()
{
    m_store.set(true, QString::fromLatin1(runtimeKey));
}

AccessibilityService::AccessibilityService(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_context(std::make_unique<QObject>())
{
}

AccessibilityService::~AccessibilityService() = default;

std::optional<QString> AccessibilityService::stringAttribute(const QString& name, const AccessibilityElement& element) const
{
    return AccessibilityReads::string(*m_deps.accessibility, element, name);
}

bool AccessibilityService::boolAttribute(const QString& name, const AccessibilityElement& element) const
{
    return AccessibilityReads::boolean(*m_deps.accessibility, element, name).value_or(false);
}

std::optional<QRectF> AccessibilityService::frame(const AccessibilityElement& element) const
{
    const auto point = AccessibilityReads::point(*m_deps.accessibility, element, kPosition);
    if (!point)
        return std::nullopt;
    const auto extent = AccessibilityReads::size(*m_deps.accessibility, element, kSize);
    if (!extent)
        return std::nullopt;
    return QRectF(*point, *extent);
}

std::optional<QList<AccessibilityElement>> AccessibilityService::windowElements(const AccessibilityElement& app) const
{
    return AccessibilityReads::elements(*m_deps.accessibility, app, kWindows);
}

QList<AccessibilityWindowDetails> AccessibilityService::windowDetails(qint32 pid, const KnownWindows* known) const
{
    auto& ax = *m_deps.accessibility;
    const AccessibilityElement app = ax.applicationElement(pid);
    ax.setMessagingTimeout(app, messagingTimeout);
    const auto windows = windowElements(app);
    QList<AccessibilityWindowDetails> details;
    if (!windows)
        return details;
    details.reserve(windows->size());
    for (const AccessibilityElement& window : *windows) {
        ax.setMessagingTimeout(window, messagingTimeout);
        AccessibilityWindowDetails record;
        record.id = AccessibilityWindowIDResolver::id(ax, window);
        if (known && record.id && !known->changed.contains(*record.id)) {
            if (const auto found = known->known.constFind(*record.id); found != known->known.cend()) {
                details.append(*found);
                continue;
            }
        }
        if (auto title = stringAttribute(kTitle, window))
            record.title = title->trimmed();
        record.frame = frame(window);
        record.role = stringAttribute(kRole, window);
        record.subrole = stringAttribute(kSubrole, window);
        record.isFullscreen = boolAttribute(kFullScreen, window);
        details.append(std::move(record));
    }
    return details;
}

std::optional<QList<AccessibilityWindowDetails>> AccessibilityService::trustedWindowDetails(qint32 pid) const
{
    auto& ax = *m_deps.accessibility;
    const AccessibilityElement app = ax.applicationElement(pid);
    ax.setMessagingTimeout(app, messagingTimeout);
    const auto windows = windowElements(app);
    if (!windows)
        return std::nullopt;
    QList<AccessibilityWindowDetails> details;
    for (const AccessibilityElement& window : *windows) {
        if (!ax.setMessagingTimeout(window, messagingTimeout))
            continue;
        const auto role = stringAttribute(kRole, window);
        if (role != QLatin1String("AXWindow"))
            continue;
        const auto subrole = stringAttribute(kSubrole, window);
        if (subrole != QLatin1String("AXStandardWindow"))
            continue;
        const auto id = AccessibilityWindowIDResolver::id(ax, window);
        if (!id)
            continue;
        const auto windowFrame = frame(window);
        if (!windowFrame)
            continue;
        AccessibilityWindowDetails record;
        record.id = id;
        if (auto title = stringAttribute(kTitle, window))
            record.title = title->trimmed();
        record.frame = windowFrame;
        record.role = role;
        record.subrole = subrole;
        record.isMinimized = boolAttribute(kMinimized, window);
        record.isFullscreen = boolAttribute(kFullScreen, window);
        details.append(std::move(record));
    }
    return details;
}

bool AccessibilityService::isTrusted() const
{
    return m_deps.accessibility && m_deps.accessibility->isProcessTrusted();
}

std::optional<quint64> AccessibilityService::answerGeneration() const
{
    return m_deps.accessibility ? m_deps.accessibility->answerGeneration() : std::nullopt;
}

QHash<qint32, QList<AccessibilityWindowDetails>> AccessibilityService::windowsByPID(const QSet<qint32>& pids) const
{
    return windowsByPID(pids, {});
}

QHash<qint32, QList<AccessibilityWindowDetails>> AccessibilityService::windowsByPID(const QSet<qint32>& pids,
                                                                                  const QHash<qint32, KnownWindows>& known) const
{
    QHash<qint32, QList<AccessibilityWindowDetails>> result;
    if (!m_deps.accessibility || !m_deps.accessibility->isProcessTrusted())
        return result;
    // One look at every window of these processes.
    const std::shared_ptr<void> pass = m_deps.accessibility->beginReadPass();
    for (qint32 pid : pids) {
        const auto knownHere = known.constFind(pid);
        auto details = windowDetails(pid, knownHere == known.cend() ? nullptr : &knownHere.value());
        if (!details.isEmpty())
            result.insert(pid, std::move(details));
    }
    return result;
}

QHash<qint32, AccessibilityWindowInventoryResult> AccessibilityService::trustedWindowInventory(const QSet<qint32>& pids) const
{
    QHash<qint32, AccessibilityWindowInventoryResult> result;
    const bool trusted = m_deps.accessibility && m_deps.accessibility->isProcessTrusted();
    const std::shared_ptr<void> pass = trusted ? m_deps.accessibility->beginReadPass() : nullptr;
    for (qint32 pid : pids) {
        if (!trusted) {
            result.insert(pid, AccessibilityWindowInventoryResult::unavailable());
            continue;
        }
        auto details = trustedWindowDetails(pid);
        result.insert(pid, details ? AccessibilityWindowInventoryResult::verified(std::move(*details))
                                   : AccessibilityWindowInventoryResult::unavailable());
    }
    return result;
}

void AccessibilityService::askForPermissionOnce()
{
    if (!m_deps.promptRecord || m_deps.promptRecord->wasPrompted())
        return;
    m_deps.promptRecord->markPrompted(); // first, so a crash in the prompt never repeats it
    m_deps.accessibility->promptForTrust();
}

std::optional<AccessibilityService::FoundWindow> AccessibilityService::findWindow(const WindowInfo& target,
                                                                                  bool matchTitle) const
{
    auto& ax = *m_deps.accessibility;
    const AccessibilityElement app = ax.applicationElement(target.ownerPID);
    ax.setMessagingTimeout(app, messagingTimeout);
    const auto windows = windowElements(app);
    if (!windows || windows->isEmpty())
        return std::nullopt;

    for (const AccessibilityElement& window : *windows) {
        if (AccessibilityWindowIDResolver::id(ax, window) == target.id)
            return FoundWindow{app, window};
    }
    if (matchTitle && !target.title.isEmpty()) {
        for (const AccessibilityElement& window : *windows) {
            const auto title = stringAttribute(kTitle, window);
            if (!title)
                continue;
            if (*title == target.title
                || SystemWindowTitlePolicy::cleanWindowTitle(*title, target.ownerName).value_or(QString()) == target.title)
                return FoundWindow{app, window};
        }
    }
    for (const AccessibilityElement& window : *windows) {
        const auto windowFrame = frame(window);
        if (windowFrame && AccessibilityWindowMatchingPolicy::framesWithinTolerance(*windowFrame, target.frame))
            return FoundWindow{app, window};
    }
    return std::nullopt;
}

void AccessibilityService::focusWindowForClose(const FoundWindow& found)
{
    auto& ax = *m_deps.accessibility;
    ax.setAttribute(found.application, QStringLiteral("AXFrontmost"), true);
    ax.setAttribute(found.window, QStringLiteral("AXMain"), true);
    ax.setAttribute(found.window, QStringLiteral("AXFocused"), true);
    ax.performAction(found.window, QStringLiteral("AXRaise"));
    ax.setAttribute(found.application, QStringLiteral("AXFocusedWindow"), found.window);
}

void AccessibilityService::raise(const WindowInfo& window)
{
    if (!m_deps.accessibility->isProcessTrusted()) {
        askForPermissionOnce();
        return;
    }
    if (const auto found = findWindow(window))
        focusWindowForClose(*found);
}

bool AccessibilityService::hasKeyboardFocus(const FoundWindow& found) const
{
    auto& ax = *m_deps.accessibility;
    const auto truth = [&](const AccessibilityElement& element, const QString& name) {
        const auto value = ax.copyAttribute(element, name);
        return value && value->toBool().value_or(false);
    };
    return truth(found.application, QStringLiteral("AXFrontmost"))
        && (truth(found.window, QStringLiteral("AXMain")) || truth(found.window, QStringLiteral("AXFocused")));
}

bool AccessibilityService::hasAttachedSheet(const AccessibilityElement& window) const
{
    const auto children = m_deps.accessibility->copyAttribute(window, QStringLiteral("AXChildren"));
    const auto list = children ? children->toElements() : std::nullopt;
    if (!list)
        return false;
    return std::any_of(list->cbegin(), list->cend(), [&](const AccessibilityElement& child) {
        return stringAttribute(QStringLiteral("AXRole"), child) == QLatin1String("AXSheet");
    });
}

void AccessibilityService::pressCloseWindowShortcut(const FoundWindow& found, qint32 pid)
{
    // Command-W goes to the window's own process, and only once that window has the keyboard
    // focus: posted anywhere else it would close whatever happens to be in front.
    if (m_deps.keyEvents && hasKeyboardFocus(found))
        m_deps.keyEvents->postKeyStroke(platform::VirtualKey::W, static_cast<quint64>(platform::KeyModifier::Command), pid);
}

void AccessibilityService::close(const WindowInfo& window)
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted()) {
        askForPermissionOnce();
        return;
    }
    const auto found = findWindow(window);
    if (!found)
        return;
    const auto closeButton = ax.copyAttribute(found->window, QStringLiteral("AXCloseButton"));
    const auto button = closeButton ? closeButton->toElement() : std::nullopt;
    if (button && ax.performAction(*button, QStringLiteral("AXPress"))) {
        scheduleShortcutCloseFallback(window);
        return;
    }
    focusWindowForClose(*found);
    pressCloseWindowShortcut(*found, window.ownerPID);
}

void AccessibilityService::scheduleShortcutCloseFallback(const WindowInfo& window)
{
    if (!m_deps.scheduler)
        return;
    m_deps.scheduler->after(closeFallbackDelay, m_context.get(), [this, window] {
        if (!m_deps.accessibility->isProcessTrusted() || !m_deps.windowServer)
            return;
        const auto list = m_deps.windowServer->windowList(platform::WindowListOption::OnScreenOnly
                                                          | platform::WindowListOption::ExcludeDesktopElements);
        if (!list)
            return;
        const bool stillVisible = std::any_of(list->cbegin(), list->cend(), [&](const platform::WindowServerWindow& w) {
            return w.layer == 0 && w.ownerPid == window.ownerPID && w.number == window.id;
        });
        if (!stillVisible)
            return;
        // A window that shows a sheet asked the user something (save changes?): it stays.
        if (const auto found = findWindow(window, false); found && !hasAttachedSheet(found->window)) {
            focusWindowForClose(*found);
            pressCloseWindowShortcut(*found, window.ownerPID);
        }
    });
}

bool AccessibilityService::restoreAllWindows(const QSet<qint32>& pids)
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return false;
    bool restored = false;
    for (qint32 pid : pids) {
        const AccessibilityElement app = ax.applicationElement(pid);
        ax.setMessagingTimeout(app, messagingTimeout);
        const auto windows = windowElements(app);
        if (!windows)
            continue;
        for (const AccessibilityElement& window : *windows) {
            ax.setMessagingTimeout(window, messagingTimeout);
            if (boolAttribute(kMinimized, window)) {
                ax.setAttribute(window, kMinimized, false);
                restored = true;
            }
        }
    }
    return restored;
}

std::optional<QString> AccessibilityService::focusedWindowTitle(qint32 pid) const
{
    auto& ax = *m_deps.accessibility;
    const AccessibilityElement app = ax.applicationElement(pid);
    ax.setMessagingTimeout(app, focusedTitleTimeout);
    const auto focused = ax.copyAttribute(app, QStringLiteral("AXFocusedWindow"));
    const auto window = focused ? focused->toElement() : std::nullopt;
    if (!window)
        return std::nullopt;
    const auto title = stringAttribute(kTitle, *window);
    if (!title || title->trimmed().isEmpty())
        return std::nullopt;
    return title->trimmed();
}

} // namespace quaymark
