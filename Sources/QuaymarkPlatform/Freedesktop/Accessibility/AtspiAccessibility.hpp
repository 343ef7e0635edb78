#pragma once

#include "Foundation/Clock.hpp"
#include "Freedesktop/Accessibility/AtspiAnswers.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/WindowContents.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace quaymark {
class SerialQueue;
}

namespace quaymark::platform {

class AtspiObserver;

// Accessibility of other applications through AT-SPI 2 on the accessibility bus (the session
// bus's org.a11y.Bus names it; org.a11y.Status IsEnabled switches it): the registry's
// applications matched to processes by pid, their elements with role, name, description, states,
// geometry and children, the actions they offer, tab lists' selection, and their events as
// notifications. Element calls may come from any thread; off the main thread each waits at most
// its application's time-out. The main thread never waits on an application: a read there is
// answered with the last answer known (or none) and asked again asynchronously, its fresh answer
// announced by answersArrived(); a press or a selection there is sent from a worker. An
// application that let a call time out is refused at once (the main thread gets its last
// answers) until it answers an asynchronous probe again, asked less often the longer it stays
// silent. Finding the bus, connecting and following the applications and their events never wait
// on the main thread. Elements of other backends, and every process while accessibility is off,
// are answered as unknown.
class AtspiAccessibility final : public Accessibility, public WindowContents {
    Q_OBJECT
public:
    struct Options {
        Duration callTimeout = Duration(1000);      // an application's time-out until it is given one
        // The most a call on the main thread waits; zero: none waits (the last answers known).
        Duration mainThreadTimeout = Duration(0);
        Duration startTimeout = Duration(3000);     // the session bus's answers, the connection
        double pixelsPerPoint = 1.0;
    };
    // Elements the table keeps at most; older handles then name nothing.
    static constexpr qsizetype maximumElements = 50000;
    // Answers kept for the main thread at most (the oldest go first), the main thread's reads in
    // flight at most, and how long an answer stands before a read asks again.
    static constexpr qsizetype maximumAnswers = 20000;
    static constexpr qsizetype maximumPendingReads = 512;
    // The tabs of one strip whose answers are asked together at most.
    static constexpr qsizetype maximumPrefetchedTabs = 1000;
    static constexpr Duration answerFreshness = Duration(250);
    // Presses and selections the main thread has waiting for the worker at most.
    static constexpr qsizetype maximumQueuedCommands = 64;
    // How deep and how wide a search for an application's menu bar goes.
    static constexpr int menuBarSearchDepth = 4;
    static constexpr int menuBarSearchNodes = 64;
    // A hit test's steps down the tree, and the children it looks at itself in one step.
    static constexpr int hitTestSteps = 32;
    static constexpr qsizetype hitTestChildren = 256;
    // The most of a text field's text its value reads (password fields are never read).
    static constexpr qint64 maximumTextValueLength = 16384;
    // How deep and how wide the search for a tab's page goes below the panel the tab controls.
    static constexpr int tabPageSearchDepth = 3;
    static constexpr int tabPageSearchNodes = 16;
    // How often a tab that names no panel is asked again, each time after the tree told of a change.
    static constexpr int emptyControlledAnswersKept = 8;
    // The longest page address a web document's URL reads.
    static constexpr qsizetype maximumAddressLength = 8192;

    AtspiAccessibility(QDBusConnection sessionBus, Options options);
    explicit AtspiAccessibility(QDBusConnection sessionBus)
        : AtspiAccessibility(std::move(sessionBus), Options{})
    {
    }
    ~AtspiAccessibility() override;

    // Asks the session bus for the accessibility bus and its switch, then follows both.
    void start();

    bool isEnabled() const { return m_enabled.load(); }
    bool isConnected() const;
    bool knowsApplication(qint32 pid) const;
    // Calls that waited their whole time-out, and calls refused at once because their
    // application had not answered before.
    quint64 timedOutCalls() const { return m_timedOutCalls.load(); }
    quint64 refusedCalls() const { return m_refusedCalls.load(); }
    // The main thread's reads sent and not answered yet, and calls that waited on the main thread.
    qsizetype pendingReads() const;
    quint64 mainThreadWaits() const { return m_mainThreadWaits.load(); }
    // Events the bus brought so far (those of every application).
    quint64 eventsHeard() const { return m_eventsHeard.load(); }

    bool isProcessTrusted() const override;
    bool promptForTrust() override;
    AccessibilityElement applicationElement(qint32 pid) const override;
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& element,
                                                                       const QString& attribute) const override;
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& element, const QString& attribute,
                                                        const AccessibilityValue& value) override;
    std::expected<QStringList, AccessibilityError> actionNames(const AccessibilityElement& element) const override;
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& element, const QString& action) override;
    std::expected<void, AccessibilityError> setMessagingTimeout(const AccessibilityElement& element, Duration timeout) override;
    std::optional<std::expected<quint32, AccessibilityError>> windowNumber(const AccessibilityElement& window) const override;
    std::optional<AccessibilityElement> remoteWindowElement(qint32 pid, quint32 windowNumber, Duration budget) const override;
    std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> createObserver(qint32 pid) override;
    // Down from the window under the point through Component.GetAccessibleAtPoint, at most
    // hitTestSteps steps; children not showing are passed over.
    std::expected<AccessibilityElement, AccessibilityError> elementAtPosition(const AccessibilityElement& application,
                                                                             QPointF point) const override;
    std::optional<quint64> applicationSilences(qint32 pid) const override;
    bool listsNoTree(qint32 pid) const override;
    std::optional<QString> elementIdentity(const AccessibilityElement& element) const override;

    std::optional<AccessibilityElement> windowContent(qint32 pid, quint32 windowNumber, const QString& title,
                                                      const QRect& frame) const override;
    void setWindowElementResolver(WindowElementResolver resolver) override;

    static bool isOwn(const AccessibilityElement& element);

    // AT-SPI roles and states this backend reads.
    enum Role : quint32 {
        RoleAlert = 2, RoleCheckBox = 7, RoleCheckMenuItem = 8, RoleComboBox = 11, RoleDialog = 16, RoleFiller = 20,
        RoleFrame = 23, RoleIcon = 26, RoleImage = 27, RoleLabel = 29, RoleList = 31, RoleListItem = 32, RoleMenu = 33,
        RoleMenuBar = 34, RoleMenuItem = 35, RolePageTab = 37, RolePageTabList = 38, RolePanel = 39,
        RolePasswordText = 40, RolePopupMenu = 41, RoleProgressBar = 42, RolePushButton = 43, RoleRadioButton = 44,
        RoleRadioMenuItem = 45, RoleScrollBar = 48, RoleScrollPane = 49, RoleSeparator = 50, RoleSlider = 51,
        RoleSpinButton = 52, RoleSplitPane = 53, RoleStatusBar = 54, RoleTable = 55, RoleTableCell = 56, RoleText = 61,
        RoleToggleButton = 62, RoleToolBar = 63, RoleToolTip = 64, RoleTree = 65, RoleTreeTable = 66, RoleWindow = 69,
        RoleHeading = 83, RoleApplication = 75, RoleEntry = 79, RoleDocumentFrame = 82, RoleLink = 88,
        RoleTableRow = 90, RoleTreeItem = 91, RoleDocumentWeb = 95, RoleListBox = 98, RoleGrouping = 99,
        RoleStatic = 116,
    };
    // The relation of a tab to the panel that shows its page.
    static constexpr quint32 RelationControllerFor = 1;
    enum State : quint32 {
        StateActive = 1, StateBusy = 3, StateChecked = 4, StateEnabled = 8, StateExpanded = 10, StateFocusable = 11, StateFocused = 12,
        StateIconified = 15, StateSelected = 23, StateSensitive = 24, StateShowing = 25, StateVisible = 30,
    };
    // The accessibility interface's role and subrole of an AT-SPI role.
    static std::pair<QString, QString> axRole(quint32 role);
    // The accessibility interface's action for an AT-SPI action name ("click", "Press", ...).
    static QString axAction(const QString& atspiAction);
    // Which action a press runs: the first whose name means a press, else the first when it has
    // no name (empty or punctuation only, as some toolkits leave it).
    static std::optional<qsizetype> pressActionIndex(const QList<AtspiAction>& actions);
    // Which action runs an accessibility action (press, show menu), if any.
    static std::optional<qsizetype> actionIndex(const QList<AtspiAction>& actions, const QString& action);
    // The notifications an event stands for.
    static QStringList axNotifications(const AtspiEvent& event);

Q_SIGNALS:
    // The connection to the accessibility bus came or went.
    void connectionChanged();
    // An application joined or left (knowsApplication answers anew).
    void applicationsChanged();
    // Answers to the main thread's reads came in (once per turn of the event loop at most).
    void answersArrived();

private:
    friend class AtspiObserver;

    struct Entry {
        AtspiReference reference;
        qint32 pid = 0;
        std::optional<quint32> role; // read once: roles do not change
        // The list of a menu's items (AXMenu), which AT-SPI has no object of its own for.
        bool menuList = false;
        std::optional<bool> underMenuBar; // of a menu: whether it is a menu bar's title
        // Of a tab: the panels it controls, read once they are named. A tab just made may name
        // none yet: none is asked again after the tree's next event, a few times at most.
        std::optional<QList<AtspiReference>> controlled;
        quint64 controlledAtEvents = 0;
        int emptyControlledAnswers = 0;
    };
    struct ObserverHub;

    using Answer = std::expected<AtspiWireValue, AccessibilityError>;

    void onAddressAnswer(const QDBusMessage& reply);
    void onEnabledAnswer(const QDBusMessage& reply);
    Q_SLOT void onStatusChanged(const QDBusMessage& message);
    void connectTo(const QString& address);
    void disconnectBus();
    Q_SLOT void onEvent(const QDBusMessage& message);
    Q_SLOT void onNameOwnerChanged(const QString& name, const QString& before, const QString& after);
    void scheduleApplicationRefresh() const;
    void refreshApplications();
    void registerEvents();
    void probe(const QString& bus, int attempt);
    // About an element, sent by the source element (the parent of a child added).
    // name: the new name a title change carried, if any.
    void deliver(qint32 pid, const AccessibilityElement& element, quint64 source, const QString& notification,
                 const std::optional<QString>& name);

    QDBusConnection connection() const;
    std::optional<Entry> entry(const AccessibilityElement& element) const;
    AccessibilityElement element(const AtspiReference& reference, qint32 pid, bool menuList = false) const;
    std::expected<bool, AccessibilityError> isUnderMenuBar(const AccessibilityElement& menu, const Entry& entry) const;
    std::expected<AccessibilityValue, AccessibilityError> menuListAttribute(const Entry& entry, const QString& attribute) const;
    std::optional<QString> busOf(qint32 pid) const;
    bool isUnresponsive(const QString& bus) const;
    qint32 pidOf(const QString& bus) const;

    Answer call(const AtspiReference& target, const QString& interface, const QString& method,
                const QVariantList& arguments = {}) const;
    // Whether this thread answers from the last answers known instead of waiting.
    bool answersWithoutWaiting() const;
    Answer knownAnswer(const QDBusConnection& bus, const QDBusMessage& message, Duration timeout, bool refused) const;
    void onReadAnswer(const QString& key, const QString& bus, const QDBusMessage& reply) const;
    void keepAnswer(const QString& key, const Answer& answer) const;
    void noteTimeout(const QString& bus) const;
    // Off the main thread: the tabs' roles, names and states asked together, all in flight at
    // once; the reads that follow take these answers once.
    void prefetchTabs(const QList<AccessibilityElement>& tabs) const;
    // Runs a press or a selection on the worker; false when too many wait already.
    bool sendCommand(std::function<void()> command);
    Answer property(const AtspiReference& target, const QString& interface, const QString& name) const;
    std::expected<quint32, AccessibilityError> role(const AccessibilityElement& element, const Entry& entry) const;
    std::expected<quint64, AccessibilityError> states(const Entry& entry) const;
    std::expected<QList<AccessibilityElement>, AccessibilityError> children(const Entry& entry) const;
    std::expected<QRect, AccessibilityError> extents(const Entry& entry) const;
    std::expected<QList<AtspiAction>, AccessibilityError> atspiActions(const Entry& entry) const;
    std::expected<void, AccessibilityError> selectInParent(const Entry& entry) const;
    std::expected<void, AccessibilityError> selectTab(const Entry& entry) const;
    std::expected<void, AccessibilityError> doAction(const Entry& entry, const QString& action) const;
    // The elements of the role below the starts (themselves included), breadth first within the
    // depth and the nodes, none looked below; refused where the application does not answer.
    std::expected<QList<AccessibilityElement>, AccessibilityError> findBelow(const QList<AccessibilityElement>& starts, quint32 wanted,
                                                                            int maximumDepth, int maximumNodes,
                                                                            qsizetype maximumFound) const;
    std::optional<AccessibilityElement> findMenuBar(const AccessibilityElement& start) const;
    std::expected<AccessibilityValue, AccessibilityError> textValue(const Entry& entry) const;
    // A tab's pages: the web documents below the panels it controls, within the search's bounds.
    std::expected<QList<AccessibilityElement>, AccessibilityError> tabPages(const AccessibilityElement& tab, const Entry& entry) const;
    std::expected<AccessibilityValue, AccessibilityError> rangeValue(const Entry& entry, const QString& property) const;
    // The showing child whose extents hold the pixel, looked for among the first children.
    std::optional<AccessibilityElement> showingChildAt(const Entry& entry, QPoint pixel) const;

    QDBusConnection m_sessionBus;
    Options m_options;
    std::atomic<bool> m_enabled{false};
    mutable std::atomic<quint64> m_timedOutCalls{0};
    mutable std::atomic<quint64> m_refusedCalls{0};
    mutable std::atomic<quint64> m_mainThreadWaits{0};
    std::atomic<quint64> m_eventsHeard{0};
    mutable bool m_answersAnnounced = false;
    std::atomic<qsizetype> m_queuedCommands{0};
    QString m_address;
    QString m_connectionName;
    bool m_connecting = false;
    bool m_eventsRegistered = false;
    mutable bool m_refreshScheduled = false;
    int m_refreshGeneration = 0;
    std::shared_ptr<ObserverHub> m_hub;

    mutable QMutex m_mutex; // everything below
    QDBusConnection m_connection{QString()};
    QHash<qint32, QString> m_busByPid;
    QHash<QString, qint32> m_pidByBus;
    QHash<QString, Duration> m_timeouts;
    mutable QSet<QString> m_unresponsive;
    mutable QHash<QString, quint64> m_silencesByBus; // calls timed out, per known application
    Duration m_defaultTimeout;
    mutable QHash<quint64, Entry> m_entries;
    mutable QHash<AtspiReference, quint64> m_tokens;
    mutable std::deque<quint64> m_order;
    mutable quint64 m_nextToken = 1;
    struct KnownAnswer {
        Answer answer;
        std::chrono::steady_clock::time_point at;
    };
    mutable QHash<QString, KnownAnswer> m_answers;
    mutable std::deque<QString> m_answerOrder;
    mutable QSet<QString> m_pendingReads;
    mutable QHash<QString, KnownAnswer> m_prefetched; // at most maximumAnswers
    WindowElementResolver m_resolver;
    // Presses and selections sent from the main thread, in order (declared last: it goes first).
    std::unique_ptr<SerialQueue> m_commands;
};

} // namespace quaymark::platform
