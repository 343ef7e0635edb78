#pragma once

#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QObject>

#include <expected>
#include <memory>
#include <optional>

namespace quaymark::platform {

// Receives the accessibility notifications of one process. Register per element and name
// ("AXWindowCreated", "AXFocusedWindowChanged", "AXTitleChanged", ...); a notification registered
// on the application element also arrives for that application's windows and other elements.
class AccessibilityObserver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AccessibilityObserver() override = default;

    virtual qint32 pid() const = 0;
    virtual std::expected<void, AccessibilityError> addNotification(const AccessibilityElement& element,
                                                                   const QString& notification) = 0;
    virtual std::expected<void, AccessibilityError> removeNotification(const AccessibilityElement& element,
                                                                      const QString& notification) = 0;
    // Inside a handler of notified: the new name a title change carried, where the backend got it
    // with the notification.
    virtual std::optional<QString> notifiedName() const { return std::nullopt; }

Q_SIGNALS:
    // element: the element the notification is about (a window that was created, for example).
    void notified(const quaymark::platform::AccessibilityElement& element, const QString& notification);
};

// A read pass's start taken on one thread for another (Accessibility::readPassSeed); each
// backend knows its own.
class AccessibilityPassSeed {
public:
    virtual ~AccessibilityPassSeed() = default;
};

// Other processes' user interface through accessibility. Attribute, action and notification names
// are the system's own texts ("AXWindows", "AXTitle", "AXPress", ...). Calls are synchronous; each
// may block for the element's messaging time-out, so long walks belong off the main thread.
class Accessibility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Accessibility() override = default;

    // Without trust every element call fails with ApiDisabled.
    virtual bool isProcessTrusted() const = 0;
    // Asks the system to show its permission prompt; answers the trust state at the time of asking.
    virtual bool promptForTrust() = 0;

    virtual AccessibilityElement applicationElement(qint32 pid) const = 0;

    virtual std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& element,
                                                                               const QString& attribute) const = 0;
    virtual std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& element,
                                                                const QString& attribute,
                                                                const AccessibilityValue& value) = 0;
    virtual std::expected<QStringList, AccessibilityError> actionNames(const AccessibilityElement& element) const = 0;
    virtual std::expected<void, AccessibilityError> performAction(const AccessibilityElement& element,
                                                                 const QString& action) = 0;

    // How long calls on this element wait for the application to answer.
    virtual std::expected<void, AccessibilityError> setMessagingTimeout(const AccessibilityElement& element,
                                                                       Duration timeout) = 0;

    // The window-server number of a window element through the private lookup; nullopt when that
    // lookup does not exist on this system. The expected holds the call's own outcome.
    virtual std::optional<std::expected<quint32, AccessibilityError>>
    windowNumber(const AccessibilityElement& window) const = 0;

    // The element of a window that lives on another Space (absent from its application's
    // "AXWindows"), found within the time budget.
    virtual std::optional<AccessibilityElement> remoteWindowElement(qint32 pid, quint32 windowNumber,
                                                                    Duration budget) const = 0;

    virtual std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> createObserver(qint32 pid) = 0;

    // The deepest element of the application under a screen point (top-left origin); a system
    // without hit testing answers AttributeUnsupported.
    virtual std::expected<AccessibilityElement, AccessibilityError> elementAtPosition(const AccessibilityElement& application,
                                                                                     QPointF point) const
    {
        Q_UNUSED(application);
        Q_UNUSED(point);
        return std::unexpected(AccessibilityError::AttributeUnsupported);
    }

    // Elements built from a remote token (AccessibilityRemoteToken: a process and an element
    // identifier), which reach windows on other Spaces. A system without the call answers false
    // and never gives an element.
    virtual bool hasRemoteTokenElements() const { return false; }
    // A value that stays the same while every read of any element would get the same answer
    // again; none where the system cannot tell (the caller reads). Cheap, any thread.
    virtual std::optional<quint64> answerGeneration() const { return std::nullopt; }
    // One pass over many elements on the calling thread: while the returned handle lives, a read
    // on this thread may answer from what an earlier read of the pass learnt (the windows of an
    // application read together, each window's facts once), so the pass sees one moment. Null
    // where every read asks afresh anyway.
    virtual std::shared_ptr<void> beginReadPass() const { return nullptr; }
    // What the calling thread's picture of the windows says of one process and of the active
    // window, for a pass on another thread (beginSeededReadPass) that then asks none of it again;
    // null where this thread keeps no such picture. Taken without asking anyone.
    virtual std::shared_ptr<const AccessibilityPassSeed> readPassSeed(qint32 pid) const
    {
        Q_UNUSED(pid);
        return nullptr;
    }
    // A pass, on any thread, that answers the seeded process's windows and the active window from
    // the seed and reads the rest as beginReadPass's do; a plain pass for a null or foreign seed.
    virtual std::shared_ptr<void> beginSeededReadPass(const std::shared_ptr<const AccessibilityPassSeed>& seed) const
    {
        Q_UNUSED(seed);
        return beginReadPass();
    }
    // How many of the application's calls ran out of time so far; none while it is held as not
    // answering (its calls refused until it answers again). A read between two equal counts heard
    // every answer it asked for. A system that cannot tell answers 0. Any thread.
    virtual std::optional<quint64> applicationSilences(qint32 pid) const
    {
        Q_UNUSED(pid);
        return 0;
    }
    // Whether the process is known to have no tree at all (it is not on the accessibility bus,
    // as a program whose own accessibility is off); false where that cannot be told. Any thread.
    virtual bool listsNoTree(qint32 pid) const
    {
        Q_UNUSED(pid);
        return false;
    }
    // The element the token names; none when it names nothing.
    virtual std::optional<AccessibilityElement> elementForRemoteToken(const QByteArray& token) const
    {
        Q_UNUSED(token);
        return std::nullopt;
    }
    // A name of the element that stays while the element lives, whichever handle reaches it and
    // across this program's runs (AT-SPI: its application's bus name and its object path); none
    // where the system gives no such name or the element is gone. Asks no one; any thread.
    virtual std::optional<QString> elementIdentity(const AccessibilityElement& element) const
    {
        Q_UNUSED(element);
        return std::nullopt;
    }

Q_SIGNALS:
    // The process's tree came onto the accessibility bus (it registered, late or again): its
    // windows have a tree to read from now on. Main thread.
    void applicationJoined(qint32 pid);
};

} // namespace quaymark::platform
