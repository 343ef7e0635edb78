#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Sleeper.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QFuture>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quaymark {

class Deadline;
class SerialQueue;

namespace platform {
class Accessibility;
class KeyEvents;
} // namespace platform

// Buttons and rows inside AI-assistant applications, driven through accessibility: a new chat in a
// project of Dived, an existing or a new session of DSH. Each call is given the application's
// process (found and activated by the caller), searches its interface within an element limit and
// a time limit and answers what it achieved. The plain calls block for up to their time limit;
// the program calls the background ones, which run on the controls' own worker thread.
class AssistantAccessibilityControls {
public:
    static constexpr Duration messagingTimeout = Duration(200);
    static constexpr int divedSearchElementLimit = 2000;
    static constexpr Duration divedSearchTimeout = seconds(2.0);
    static constexpr int dshSearchElementLimit = 2000;
    static constexpr Duration selectDSHSessionTimeout = seconds(1.5);
    static constexpr Duration startDSHSessionTimeout = seconds(1.0);
    static constexpr int dshSessionRowLimit = 300;
    static constexpr Duration dshRetryPause = Duration(80);
    // How long a new session has to show up (a new row in the sidebar, or a new window).
    static constexpr Duration newSessionConfirmationTimeout = seconds(1.0);
    static constexpr quint16 newSessionVirtualKey = 45; // N

    // What a request for a new DSH session achieved.
    enum class SessionStart {
        confirmed,   // a new session row or window appeared
        unconfirmed, // the button was pressed or command-N posted, but nothing new appeared in time
        failed,      // no trust, or neither the button nor the keystroke could be used
    };

    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::KeyEvents> keyEvents;
        // Time and pauses of the waits; a pause blocks the calling thread.
        const Clock* clock = &SystemClock::shared();
        Sleeper* sleeper = &ThreadSleeper::shared();
    };

    explicit AssistantAccessibilityControls(Dependencies dependencies);
    ~AssistantAccessibilityControls();

    // The DSH interface's labels in its languages; exact, case-sensitive.
    static const QSet<QString>& dshOpenSidebarLabels();
    static const QSet<QString>& dshNewSessionLabels();
    // The Dived project's new-chat button, in English and Chinese.
    static QSet<QString> divedNewThreadLabels(const QString& sectionName);

    // Presses the new-chat button of the named project; whether it was found and took the press.
    bool pressDivedSectionNewThreadButton(qint32 pid, const QString& sectionName) const;
    // Selects the session row with the title, opening the sidebar and unfolding workspaces when
    // needed; true when it is selected already or took the press.
    bool selectDSHSession(qint32 pid, const QString& title) const;
    // Presses the new-session button, else posts command-N to the process, and watches for the
    // new session.
    SessionStart startNewDSHSession(qint32 pid) const;

    // The same calls on the worker; the caller's thread never blocks (co_await the future).
    QFuture<bool> pressDivedSectionNewThreadButtonInBackground(qint32 pid, const QString& sectionName);
    QFuture<bool> selectDSHSessionInBackground(qint32 pid, const QString& title);
    QFuture<SessionStart> startNewDSHSessionInBackground(qint32 pid);

private:
    using Element = platform::AccessibilityElement;
    using Predicate = std::function<bool(const Element&)>;

    // What shows that a new session exists: more windows, or more rows in the sidebar.
    struct SessionSignature {
        int windowCount = 0;
        std::optional<int> rowCount;
    };

    std::optional<Element> findFirstElement(const Element& root, const Deadline& deadline, const Predicate& predicate) const;
    std::optional<Element> findButton(const Element& root, const QSet<QString>& labels, const Deadline& deadline) const;
    bool isButton(const Element& element, const QSet<QString>& labels) const;
    QList<Element> childElements(const Element& element) const;
    std::optional<QString> firstStaticText(const Element& row) const;
    // The sidebar's session rows in the order of the walk (a workspace's header row left out);
    // the visitor answers true to stop. Answers the row it stopped at.
    std::optional<Element> walkDSHSessionRows(const Element& outline, const Predicate& visitor) const;
    std::optional<Element> findDSHSessionRow(const Element& outline, const QString& title) const;
    bool expandFoldedDSHWorkspaces(const Element& outline) const;
    bool press(const Element& element) const;
    Element prepareDSHApplication(qint32 pid) const;
    SessionSignature sessionSignature(const Element& application, const std::optional<Element>& outline) const;
    SerialQueue& worker();

    Dependencies m_deps;
    std::mutex m_workerMutex;
    std::unique_ptr<SerialQueue> m_worker; // last: its jobs finish before the rest goes
};

} // namespace quaymark
