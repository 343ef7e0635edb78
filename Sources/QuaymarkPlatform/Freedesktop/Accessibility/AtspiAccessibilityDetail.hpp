#pragma once

// What the AT-SPI backend's files share: the bus's names, the roles' kinds and the answers' helpers.
#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark::platform {

namespace atspi_detail {

inline constexpr quint64 kAtspiElementMark = quint64(1) << 62;

inline const QString kAtspiBusService = QStringLiteral("org.a11y.Bus");
inline const QString kAtspiBusPath = QStringLiteral("/org/a11y/bus");
inline const QString kAtspiStatus = QStringLiteral("org.a11y.Status");
inline const QString kAtspiRegistry = QStringLiteral("org.a11y.atspi.Registry");
inline const QString kAtspiRegistryPath = QStringLiteral("/org/a11y/atspi/registry");
inline const QString kAtspiRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString kAtspiNullPath = QStringLiteral("/org/a11y/atspi/null");
inline const QString kAtspiAccessible = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString kAtspiComponent = QStringLiteral("org.a11y.atspi.Component");
inline const QString kAtspiAction = QStringLiteral("org.a11y.atspi.Action");
inline const QString kAtspiSelection = QStringLiteral("org.a11y.atspi.Selection");
inline const QString kAtspiText = QStringLiteral("org.a11y.atspi.Text");
inline const QString kAtspiValue = QStringLiteral("org.a11y.atspi.Value");
inline const QString kAtspiDocument = QStringLiteral("org.a11y.atspi.Document");
inline const QString kAtspiMinValue = QStringLiteral("AXMinValue");
inline const QString kAtspiMaxValue = QStringLiteral("AXMaxValue");
inline const QString kAtspiProperties = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kAtspiDBus = QStringLiteral("org.freedesktop.DBus");
inline const QString kAtspiDBusPath = QStringLiteral("/org/freedesktop/DBus");

inline const QString kAtspiRoleDescription = QStringLiteral("AXRoleDescription");
inline const QString kAtspiTabs = QStringLiteral("AXTabs");
inline const QString kAtspiMenuBar = QStringLiteral("AXMenuBar");
inline const QString kAtspiShowMenu = QStringLiteral("AXShowMenu");
inline const QString kAtspiSelectedChildrenChanged = QStringLiteral("AXSelectedChildrenChanged");
inline const QString kAtspiFocusedElementChanged = QStringLiteral("AXFocusedUIElementChanged");
inline const QString kAtspiRowExpanded = QStringLiteral("AXRowExpanded");
inline const QString kAtspiRowCollapsed = QStringLiteral("AXRowCollapsed");

// The events the applications are asked to send (they send only what some listener asked for).
inline const QStringList kAtspiEvents{QStringLiteral("object:children-changed"), QStringLiteral("object:property-change:accessible-name"),
                               QStringLiteral("object:state-changed"), QStringLiteral("window:"),
                               QStringLiteral("document:load-complete")};

// The events the bus brings the program (its match rules): a member of an interface, each with
// the values of its first argument that tell something (any where none are given). They are those
// AtspiAccessibility::axNotifications names; the rest (a page's busy state, its text or bounds)
// never reach it.
struct AtspiEventMatch {
    QString interface;
    QString member;
    QStringList details;
};
inline const QList<AtspiEventMatch> kAtspiEventMatches{
    {QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("ChildrenChanged"), {}},
    {QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"),
     {QStringLiteral("accessible-name"), QStringLiteral("accessible-value")}},
    {QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
     {QStringLiteral("selected"), QStringLiteral("checked"), QStringLiteral("pressed"), QStringLiteral("focused"),
      QStringLiteral("expanded"), QStringLiteral("iconified"), QStringLiteral("defunct")}},
    {QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Create"), {}},
    {QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Destroy"), {}},
    {QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate"), {}},
    {QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Minimize"), {}},
    {QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Restore"), {}},
    {QStringLiteral("org.a11y.atspi.Event.Document"), QStringLiteral("LoadComplete"), {}},
};

inline constexpr Duration kAtspiShortestTimeout{10};
inline constexpr Duration kAtspiLongestTimeout{10000};
inline constexpr int kAtspiProbeBackoffLimit = 30000;

inline bool atspiIsWindowRole(quint32 role)
{
    return role == AtspiAccessibility::RoleFrame || role == AtspiAccessibility::RoleWindow || role == AtspiAccessibility::RoleDialog
        || role == AtspiAccessibility::RoleAlert;
}

inline bool atspiIsCheckable(quint32 role)
{
    return role == AtspiAccessibility::RoleCheckBox || role == AtspiAccessibility::RoleToggleButton
        || role == AtspiAccessibility::RoleRadioButton || role == AtspiAccessibility::RoleCheckMenuItem
        || role == AtspiAccessibility::RoleRadioMenuItem;
}

inline bool atspiIsTextField(quint32 role)
{
    return role == AtspiAccessibility::RoleText || role == AtspiAccessibility::RoleEntry;
}

inline bool atspiIsRange(quint32 role)
{
    return role == AtspiAccessibility::RoleSlider || role == AtspiAccessibility::RoleSpinButton
        || role == AtspiAccessibility::RoleProgressBar || role == AtspiAccessibility::RoleScrollBar;
}

inline bool atspiHasState(quint64 states, quint32 state)
{
    return state < 64 && (states & (quint64(1) << state)) != 0;
}

inline AccessibilityError atspiErrorOf(const QString& name)
{
    static const QSet<QString> gone{QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                    QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                    QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                    QStringLiteral("org.freedesktop.DBus.Error.Disconnected")};
    static const QSet<QString> unsupported{QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                           QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                           QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                           QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                           QStringLiteral("org.freedesktop.DBus.Error.NotSupported")};
    if (gone.contains(name))
        return AccessibilityError::InvalidElement;
    if (unsupported.contains(name))
        return AccessibilityError::AttributeUnsupported;
    return AccessibilityError::Failure;
}

inline bool atspiIsTimeout(const QString& name)
{
    return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut");
}

inline std::optional<AtspiWireValue> atspiFirstArgument(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return AtspiAnswers::read(reply.arguments().front());
}

template <typename Handler>
void atspiWhenAnswered(QObject* context, const QDBusPendingCall& call, Handler handler)
{
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, handler = std::move(handler)] {
        watcher->deleteLater();
        handler(watcher->reply());
    });
}

} // namespace atspi_detail

// The observers alive, with what each was asked to report.
struct AtspiAccessibility::ObserverHub {
    QMutex mutex;
    QList<AtspiObserver*> observers;
};

} // namespace quaymark::platform
