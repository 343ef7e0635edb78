#include "Services/Conversations/AssistantAccessibilityControls.hpp"

#include "Foundation/Deadline.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Services/Accessibility/AccessibilityReads.hpp"
#include "Services/Accessibility/AccessibilityTreeSearch.hpp"

#include <deque>

namespace quaymark {

using platform::AccessibilityElement;

namespace {

using quaymark::platform::ax::kRole;
using quaymark::platform::ax::kTitle;
using quaymark::platform::ax::kDescription;
using quaymark::platform::ax::kValue;
using quaymark::platform::ax::kWindows;
using quaymark::platform::ax::kButton;
using quaymark::platform::ax::kOutline;
using quaymark::platform::ax::kGroup;
using quaymark::platform::ax::kRow;
using quaymark::platform::ax::kStaticText;
using quaymark::platform::ax::kPress;

} // namespace

AssistantAccessibilityControls::AssistantAccessibilityControls(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

AssistantAccessibilityControls::~AssistantAccessibilityControls() = default;

const QSet<QString>& AssistantAccessibilityControls::dshOpenSidebarLabels()
{
    static const QSet<QString> labels{
        QStringLiteral("打开侧边栏"),          QStringLiteral("Open sidebar"),
        QStringLiteral("サイドバーを開く"),    QStringLiteral("Abrir barra lateral"),
        QStringLiteral("Ouvrir la barre latérale"), QStringLiteral("Seitenleiste öffnen"),
        QStringLiteral("Открыть боковую панель"),
    };
    return labels;
}

const QSet<QString>& AssistantAccessibilityControls::dshNewSessionLabels()
{
    static const QSet<QString> labels{
        QStringLiteral("新建会话"),     QStringLiteral("新会话"),       QStringLiteral("New session"),
        QStringLiteral("New Session"),  QStringLiteral("新規セッション"), QStringLiteral("Nueva sesión"),
        QStringLiteral("Nouvelle séance"), QStringLiteral("Neue Sitzung"), QStringLiteral("Новая сессия"),
        QStringLiteral("Nova sessão"),
    };
    return labels;
}

QSet<QString> AssistantAccessibilityControls::divedNewThreadLabels(const QString& sectionName)
{
    return {QStringLiteral("New chat in ") + sectionName, QStringLiteral("在 ") + sectionName + QStringLiteral(" 中创建新聊天")};
}

// ---- Searches and reads --------------------------------------------------------------------------

std::optional<AccessibilityElement> AssistantAccessibilityControls::findFirstElement(const Element& root,
                                                                                     const Deadline& deadline,
                                                                                     const Predicate& predicate) const
{
    const AccessibilityTreeSearch search{dshSearchElementLimit, messagingTimeout};
    return search.firstElement(*m_deps.accessibility, root, deadline, predicate);
}

bool AssistantAccessibilityControls::isButton(const Element& element, const QSet<QString>& labels) const
{
    const auto& ax = *m_deps.accessibility;
    if (AccessibilityReads::string(ax, element, kRole) != kButton)
        return false;
    const auto title = AccessibilityReads::string(ax, element, kTitle);
    if (title && labels.contains(*title))
        return true;
    const auto description = AccessibilityReads::string(ax, element, kDescription);
    return description && labels.contains(*description);
}

std::optional<AccessibilityElement> AssistantAccessibilityControls::findButton(const Element& root, const QSet<QString>& labels,
                                                                               const Deadline& deadline) const
{
    return findFirstElement(root, deadline, [&](const Element& element) { return isButton(element, labels); });
}

QList<AccessibilityElement> AssistantAccessibilityControls::childElements(const Element& element) const
{
    return AccessibilityReads::children(*m_deps.accessibility, element, messagingTimeout);
}

std::optional<QString> AssistantAccessibilityControls::firstStaticText(const Element& row) const
{
    const auto& ax = *m_deps.accessibility;
    for (const Element& child : childElements(row)) {
        if (AccessibilityReads::string(ax, child, kRole) != kStaticText)
            continue;
        auto text = AccessibilityReads::string(ax, child, kValue);
        if (!text)
            text = AccessibilityReads::string(ax, child, kTitle);
        const QString trimmed = text.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

bool AssistantAccessibilityControls::press(const Element& element) const
{
    return m_deps.accessibility->performAction(element, kPress).has_value();
}

// ---- Dived ---------------------------------------------------------------------------------------

bool AssistantAccessibilityControls::pressDivedSectionNewThreadButton(qint32 pid, const QString& sectionName) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted() || sectionName.isEmpty())
        return false;
    const QSet<QString> labels = divedNewThreadLabels(sectionName);
    const Element application = ax.applicationElement(pid);
    ax.setMessagingTimeout(application, messagingTimeout);
    // The elements keep their own time-outs here.
    const AccessibilityTreeSearch search{divedSearchElementLimit, std::nullopt};
    const auto button = search.firstElement(ax, application, Deadline(*m_deps.clock, divedSearchTimeout),
                                            [&](const Element& element) { return isButton(element, labels); });
    return button && press(*button);
}

// ---- DSH -----------------------------------------------------------------------------------------

AccessibilityElement AssistantAccessibilityControls::prepareDSHApplication(qint32 pid) const
{
    auto& ax = *m_deps.accessibility;
    const Element application = ax.applicationElement(pid);
    ax.setMessagingTimeout(application, messagingTimeout);
    // The application builds its full interface tree only for assistive clients that ask.
    ax.setAttribute(application, QStringLiteral("AXManualAccessibility"), true);
    return application;
}

std::optional<AccessibilityElement> AssistantAccessibilityControls::walkDSHSessionRows(const Element& outline,
                                                                                       const Predicate& visitor) const
{
    auto& ax = *m_deps.accessibility;
    const QList<Element> top = childElements(outline);
    std::deque<Element> queue(top.cbegin(), top.cend());
    int examined = 0;
    while (!queue.empty() && examined < dshSessionRowLimit) {
        const Element element = queue.front();
        queue.pop_front();
        const auto role = AccessibilityReads::string(ax, element, kRole);
        ++examined;
        if (role == kGroup) {
            // A workspace: its first row is its own header, not a session.
            bool skippedHeader = false;
            for (const Element& child : childElements(element)) {
                if (!skippedHeader && AccessibilityReads::string(ax, child, kRole) == kRow) {
                    skippedHeader = true;
                    continue;
                }
                queue.push_back(child);
            }
        } else if (role == kRow && visitor(element)) {
            return element;
        }
    }
    return std::nullopt;
}

std::optional<AccessibilityElement> AssistantAccessibilityControls::findDSHSessionRow(const Element& outline,
                                                                                      const QString& title) const
{
    return walkDSHSessionRows(outline, [&](const Element& row) { return firstStaticText(row) == title; });
}

bool AssistantAccessibilityControls::expandFoldedDSHWorkspaces(const Element& outline) const
{
    const auto& ax = *m_deps.accessibility;
    bool unfolded = false;
    for (const Element& child : childElements(outline)) {
        if (AccessibilityReads::string(ax, child, kRole) != kGroup)
            continue;
        for (const Element& row : childElements(child)) {
            if (AccessibilityReads::string(ax, row, kRole) != kRow)
                continue;
            if (AccessibilityReads::boolean(ax, row, QStringLiteral("AXDisclosing")) == false) {
                press(row); // a header that does not unfold shows in the search that follows
                unfolded = true;
            }
            break; // only the header row
        }
    }
    return unfolded;
}

bool AssistantAccessibilityControls::selectDSHSession(qint32 pid, const QString& title) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted() || title.isEmpty())
        return false;
    const Element application = prepareDSHApplication(pid);
    const Deadline deadline(*m_deps.clock, selectDSHSessionTimeout);
    const auto isOutline = [&](const Element& element) { return AccessibilityReads::string(ax, element, kRole) == kOutline; };
    bool pressedSidebarButton = false;
    while (!deadline.hasPassed()) {
        const auto sidebar = findFirstElement(application, deadline, isOutline);
        if (!sidebar) {
            if (!pressedSidebarButton) {
                if (const auto button = findButton(application, dshOpenSidebarLabels(), deadline)) {
                    press(*button);
                    pressedSidebarButton = true; // once per call, whatever the press answered
                }
            }
            if (!deadline.pause(*m_deps.sleeper, dshRetryPause))
                break;
            continue;
        }
        if (const auto row = findDSHSessionRow(*sidebar, title)) {
            if (AccessibilityReads::boolean(ax, *row, QStringLiteral("AXSelected")) == true)
                return true;
            return press(*row);
        }
        if (!expandFoldedDSHWorkspaces(*sidebar))
            return false;
        m_deps.sleeper->sleep(dshRetryPause);
        const auto row = findDSHSessionRow(*sidebar, title);
        return row && press(*row);
    }
    return false;
}

AssistantAccessibilityControls::SessionSignature
AssistantAccessibilityControls::sessionSignature(const Element& application, const std::optional<Element>& outline) const
{
    SessionSignature signature;
    const auto windows = AccessibilityReads::elements(*m_deps.accessibility, application, kWindows);
    signature.windowCount = windows ? int(windows->size()) : 0;
    if (outline) {
        int rows = 0;
        walkDSHSessionRows(*outline, [&](const Element&) {
            ++rows;
            return false;
        });
        signature.rowCount = rows;
    }
    return signature;
}

AssistantAccessibilityControls::SessionStart AssistantAccessibilityControls::startNewDSHSession(qint32 pid) const
{
    auto& ax = *m_deps.accessibility;
    if (!ax.isProcessTrusted())
        return SessionStart::failed;
    const Element application = prepareDSHApplication(pid);
    const Deadline deadline(*m_deps.clock, startDSHSessionTimeout);
    const auto outline = findFirstElement(application, deadline, [&](const Element& element) {
        return AccessibilityReads::string(ax, element, kRole) == kOutline;
    });
    const SessionSignature before = sessionSignature(application, outline);

    const auto button = findButton(application, dshNewSessionLabels(), deadline);
    if (!button || !press(*button)) {
        // Straight to the process, whichever application is in front.
        const quint64 command = static_cast<quint64>(platform::KeyModifier::Command);
        if (!m_deps.keyEvents || !m_deps.keyEvents->postKeyStroke(newSessionVirtualKey, command, pid))
            return SessionStart::failed;
    }

    const bool appeared = pollUntil(Deadline(*m_deps.clock, newSessionConfirmationTimeout), *m_deps.sleeper, [&] {
        const SessionSignature now = sessionSignature(application, outline);
        return now.windowCount > before.windowCount || (now.rowCount && before.rowCount && *now.rowCount > *before.rowCount);
    });
    return appeared ? SessionStart::confirmed : SessionStart::unconfirmed;
}

// ---- Off the caller's thread ---------------------------------------------------------------------

SerialQueue& AssistantAccessibilityControls::worker()
{
    const std::lock_guard guard(m_workerMutex);
    // Its own thread: the controls pause and poll while the assistant's window answers.
    if (!m_worker)
        m_worker = std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.assistantControls"), SerialQueue::Kind::dedicated);
    return *m_worker;
}

QFuture<bool> AssistantAccessibilityControls::pressDivedSectionNewThreadButtonInBackground(qint32 pid,
                                                                                          const QString& sectionName)
{
    return worker().submit([this, pid, sectionName] { return pressDivedSectionNewThreadButton(pid, sectionName); });
}

QFuture<bool> AssistantAccessibilityControls::selectDSHSessionInBackground(qint32 pid, const QString& title)
{
    return worker().submit([this, pid, title] { return selectDSHSession(pid, title); });
}

QFuture<AssistantAccessibilityControls::SessionStart> AssistantAccessibilityControls::startNewDSHSessionInBackground(qint32 pid)
{
    return worker().submit([this, pid] { return startNewDSHSession(pid); });
}

} // namespace quaymark
