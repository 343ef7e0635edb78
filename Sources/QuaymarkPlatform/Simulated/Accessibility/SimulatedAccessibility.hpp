#pragma once

#include "Platform/Accessibility/Accessibility.hpp"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

namespace quaymark::platform {

class SimulatedDesktop;
struct SimulatedApplication;
struct SimulatedElement;
struct SimulatedMenuItem;

class SimulatedAccessibilityObserver final : public AccessibilityObserver {
    Q_OBJECT
public:
    SimulatedAccessibilityObserver(class SimulatedAccessibility& accessibility, qint32 pid);
    ~SimulatedAccessibilityObserver() override;

    qint32 pid() const override { return m_pid; }
    std::expected<void, AccessibilityError> addNotification(const AccessibilityElement& element,
                                                           const QString& notification) override;
    std::expected<void, AccessibilityError> removeNotification(const AccessibilityElement& element,
                                                              const QString& notification) override;

    // Delivers when the element itself, or its application element, registered the name.
    void deliver(const AccessibilityElement& element, const AccessibilityElement& application,
                 const QString& notification);
    // How many element and name pairs are registered now.
    int registrationCount() const;

private:
    QPointer<SimulatedAccessibility> m_accessibility;
    qint32 m_pid;
    QSet<std::pair<quint64, QString>> m_registrations;
};

// The accessibility trees of the simulated applications, built from the desktop's records: the
// application element with its windows and menu bar; windows with a close button, a tab group of
// tab buttons and a web area for browsers, and any extra elements of the fixture.
class SimulatedAccessibility final : public Accessibility {
    Q_OBJECT
public:
    explicit SimulatedAccessibility(SimulatedDesktop& desktop);

    bool isProcessTrusted() const override;
    bool promptForTrust() override;
    AccessibilityElement applicationElement(qint32 pid) const override;
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& element,
                                                                       const QString& attribute) const override;
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& element, const QString& attribute,
                                                        const AccessibilityValue& value) override;
    std::expected<QStringList, AccessibilityError> actionNames(const AccessibilityElement& element) const override;
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& element,
                                                         const QString& action) override;
    std::expected<void, AccessibilityError> setMessagingTimeout(const AccessibilityElement& element,
                                                               Duration timeout) override;
    std::optional<std::expected<quint32, AccessibilityError>> windowNumber(const AccessibilityElement& window) const override;
    std::optional<AccessibilityElement> remoteWindowElement(qint32 pid, quint32 windowNumber,
                                                            Duration budget) const override;
    std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> createObserver(qint32 pid) override;
    // The application's front-most window under the point: its page's web area, a tab button, or
    // the window itself.
    std::expected<AccessibilityElement, AccessibilityError> elementAtPosition(const AccessibilityElement& application,
                                                                             QPointF point) const override;
    // Every window of a process, on any Space, answers its remote element identifier.
    bool hasRemoteTokenElements() const override { return true; }
    // The desktop's change generation: every tree is built from the desktop's records.
    std::optional<quint64> answerGeneration() const override;
    std::optional<AccessibilityElement> elementForRemoteToken(const QByteArray& token) const override;
    // A tab's by its tab's own id; every other element's by what it is of which window.
    std::optional<QString> elementIdentity(const AccessibilityElement& element) const override;
    // The identifier a window's remote element has: fixed per window number, spread over 0...8191.
    static quint64 remoteElementID(quint32 windowNumber);

    // For tests and the desktop.
    AccessibilityElement windowElement(quint32 number) const;
    AccessibilityElement tabElement(qint32 pid, const QString& tabId) const;
    AccessibilityElement tabGroupElement(quint32 windowNumber) const;
    // A fixture element below a window, by its child indexes from the window's elements down.
    // Handles name places: a row added above an element moves it to another handle.
    AccessibilityElement customElementAt(quint32 windowNumber, const QList<int>& path) const;
    int promptCount() const { return m_promptCount; }
    std::optional<Duration> messagingTimeout(const AccessibilityElement& element) const;
    // How long a call waits for an application without a messaging time-out of its own or a
    // global one set on the system-wide element, as the system's default.
    static constexpr Duration systemMessagingTimeout = Duration(6000);
    // The time calls spent waiting for slow or silent applications: each waits for the answer or
    // for its messaging time-out, whichever comes first. Counted, not slept.
    struct Waits {
        int calls = 0;
        Duration total{0};
        Duration longest{0};
    };
    Waits waits() const;
    void resetWaits();
    // Sends a notification about element to the observers of its process.
    void post(const AccessibilityElement& element, const QString& notification);
    // Forgets every element (the desktop was replaced).
    void reset();
    // Observers created for the process so far, and those of them alive that hold at least one
    // registration now (SimulatedAccessibilityObservers.cpp).
    int createdObserverCount(qint32 pid) const;
    int subscribedObserverCount(qint32 pid) const;

private:
    friend class SimulatedAccessibilityObserver;

    enum class Kind { SystemWide, Application, Window, CloseButton, TabGroup, Tab, WebArea, MenuBar, MenuBarItem, Menu, MenuItem, Custom, TabCloseButton,
                      ContextMenu, ContextMenuItem };
    struct Key {
        Kind kind = Kind::Application;
        qint32 pid = 0;
        quint32 window = 0;
        QString tab;
        QList<int> path;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(seed, int(key.kind), key.pid, key.window, key.tab, key.path);
        }
    };
    using Attributes = QList<std::pair<QString, AccessibilityValue>>;

    AccessibilityElement element(const Key& key) const;
    std::expected<Key, AccessibilityError> resolve(const AccessibilityElement& element) const;
    Attributes attributes(const Key& key) const; // of an existing element
    QStringList settableAttributes(const Key& key) const;
    QStringList actions(const Key& key) const;
    QList<AccessibilityElement> windowChildren(quint32 number) const;
    const SimulatedMenuItem* menuItem(const SimulatedApplication& app, const QList<int>& path) const;
    const SimulatedElement* customElement(quint32 window, const QList<int>& path) const;
    // Whether the application's windows show their fixture elements now.
    bool exposesElements(qint32 pid) const;
    QStringList menuTitlePath(const SimulatedApplication& app, const QList<int>& path) const;
    bool exists(const Key& key) const;
    // A browser tab's open context menu (SimulatedAccessibilityContextMenus.cpp).
    bool contextMenuExists(const Key& key) const;
    Attributes contextMenuAttributes(const Key& key) const;
    std::expected<void, AccessibilityError> performContextMenuAction(const Key& key, const QString& action);
    std::optional<AccessibilityElement> openContextMenuElement(qint32 pid) const;
    Duration effectiveTimeout(const AccessibilityElement& element) const;
    // Whether the application answers a call on the element in time; notes the wait.
    bool answersInTime(const SimulatedApplication& app, const AccessibilityElement& element) const;
    void noteWait(Duration waited) const;

    SimulatedDesktop& m_desktop;
    mutable QHash<Key, quint64> m_tokens;
    mutable QHash<quint64, Key> m_keys;
    mutable quint64 m_nextToken = 1;
    QHash<quint64, Duration> m_timeouts;
    QList<QPointer<SimulatedAccessibilityObserver>> m_observers;
    int m_promptCount = 0;
    mutable Waits m_waits;
    QHash<qint32, int> m_createdObservers;
};

} // namespace quaymark::platform
