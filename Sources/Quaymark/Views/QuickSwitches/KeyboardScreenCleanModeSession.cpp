#include "Views/QuickSwitches/KeyboardScreenCleanModeSession.hpp"

#include "Views/QuickSwitches/KeyboardScreenCleanModeOverlay.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace quaymark {

namespace {

ScreenAwakeError cleanModeFailure(ScreenAwakeError::Kind kind, QString text)
{
    return {kind, std::move(text)};
}

} // namespace

KeyboardScreenCleanModeSession::KeyboardScreenCleanModeSession(std::function<void()> onEnd, Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_onEnd(std::move(onEnd))
    , m_inputs(std::move(inputs))
{
    if (!m_inputs.screens)
        m_inputs.screens = [] { return QGuiApplication::screens(); };
}

KeyboardScreenCleanModeSession::~KeyboardScreenCleanModeSession()
{
    tearDown(false);
}

QCoro::Task<std::expected<void, ScreenAwakeError>> KeyboardScreenCleanModeSession::start()
{
    using Result = std::expected<void, ScreenAwakeError>;
    using Kind = ScreenAwakeError::Kind;
    if (m_isActive || m_isStarting)
        co_return Result{};
    m_didRequestStop = false;
    if (!m_inputs.keyboard)
        co_return std::unexpected(cleanModeFailure(Kind::unsupported, QuaymarkL10n::text(QStringLiteral("cleanMode.error.accessibility"),
                                                                                QStringLiteral("Keyboard access is unavailable. Enable Accessibility permission first."))));
    QPointer<KeyboardScreenCleanModeSession> self(this);
    auto hold = m_inputs.keyboard->capture([self] {
        if (self)
            self->requestStop();
    });
    if (!hold) {
        if (hold.error() == platform::KeyboardCaptureFailure::notGranted)
            co_return std::unexpected(cleanModeFailure(Kind::unsupported, QuaymarkL10n::text(QStringLiteral("cleanMode.error.accessibility"),
                                                                                    QStringLiteral("Keyboard access is unavailable. Enable Accessibility permission first."))));
        co_return std::unexpected(
            cleanModeFailure(Kind::commandFailed, QuaymarkL10n::text(QStringLiteral("cleanMode.error.keyboardMonitor"), QStringLiteral("Couldn’t start the keyboard monitor."))));
    }
    m_keyboardHold = std::move(*hold);
    m_isStarting = true;
    const quint64 generation = m_generation;
    const auto keepAwakeFailure = [] {
        return cleanModeFailure(Kind::commandFailed,
                       QuaymarkL10n::text(QStringLiteral("cleanMode.error.keepAwake"), QStringLiteral("Couldn’t keep the display awake for Cleaning Mode.")));
    };

    // Display sleep kept off.
    if (m_displaySleepAssertionID == 0) {
        const std::shared_ptr<platform::PowerAssertions> assertions = m_inputs.assertions;
        if (!assertions) {
            tearDown(false);
            co_return std::unexpected(keepAwakeFailure());
        }
        const auto made = co_await assertions->create(platform::PowerAssertionKind::displaySleep, assertionName);
        if (!self || m_generation != generation) {
            // Ended while the system answered.
            if (made)
                assertions->release(*made);
            co_return Result{};
        }
        if (!made) {
            tearDown(false);
            co_return std::unexpected(keepAwakeFailure());
        }
        m_displaySleepAssertionID = *made;
    }

    if (auto built = rebuildOverlayWindows(); !built) {
        tearDown(false);
        co_return built;
    }
    installObservers();
    m_isStarting = false;
    m_isActive = true;
    co_return Result{};
}

std::expected<void, ScreenAwakeError> KeyboardScreenCleanModeSession::rebuildOverlayWindows()
{
    const QList<QScreen*> screens = m_inputs.screens();
    if (screens.isEmpty())
        return std::unexpected(cleanModeFailure(ScreenAwakeError::Kind::unsupported,
                                       QuaymarkL10n::text(QStringLiteral("cleanMode.error.noDisplay"), QStringLiteral("No display is available."))));
    QList<QPointer<KeyboardScreenCleanModeOverlay>> made;
    for (QScreen* screen : screens) {
        if (!screen)
            continue;
        auto* overlay = new KeyboardScreenCleanModeOverlay(screen);
        const QPointer<KeyboardScreenCleanModeSession> self(this);
        connect(overlay->exitButton(), &KeyboardScreenCleanModeExitButton::exitRequested, this, [self] {
            if (self)
                self->tearDown(true);
        });
        overlay->setClosedBySystem([self] {
            if (self && !self->m_isStopping)
                self->tearDown(true);
        });
        // A screen moved or resized gets its windows again.
        connect(screen, &QScreen::geometryChanged, overlay, [self] {
            if (self)
                self->scheduleRebuild();
        });
        made.append(overlay);
    }
    if (made.isEmpty())
        return std::unexpected(cleanModeFailure(ScreenAwakeError::Kind::commandFailed,
                                       QuaymarkL10n::text(QStringLiteral("cleanMode.error.overlay"), QStringLiteral("Couldn’t create the cleaning screen."))));
    const QList<QPointer<KeyboardScreenCleanModeOverlay>> earlier = std::exchange(m_overlayWindows, made);
    for (const QPointer<KeyboardScreenCleanModeOverlay>& overlay : earlier) {
        if (!overlay)
            continue;
        overlay->closeQuietly();
        overlay->deleteLater();
    }
    for (const QPointer<KeyboardScreenCleanModeOverlay>& overlay : std::as_const(m_overlayWindows))
        overlay->show();
    m_overlayWindows.constFirst()->raise();
    m_overlayWindows.constFirst()->activateWindow();
    return {};
}

void KeyboardScreenCleanModeSession::installObservers()
{
    const QPointer<KeyboardScreenCleanModeSession> self(this);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_observers << connect(application, &QGuiApplication::screenAdded, this, &KeyboardScreenCleanModeSession::scheduleRebuild);
        m_observers << connect(application, &QGuiApplication::screenRemoved, this, &KeyboardScreenCleanModeSession::scheduleRebuild);
        m_observers << connect(application, &QGuiApplication::primaryScreenChanged, this, &KeyboardScreenCleanModeSession::scheduleRebuild);
    }
    // The event loop stops after this: the end cannot wait for it.
    if (auto* application = QCoreApplication::instance())
        m_observers << connect(application, &QCoreApplication::aboutToQuit, this, [self] {
            if (self)
                self->tearDown(true);
        });
    if (m_inputs.sessionEvents)
        m_observers << connect(m_inputs.sessionEvents.get(), &platform::SessionEvents::interrupted, this,
                               [self](platform::SessionInterruption) {
                                   if (self)
                                       self->requestStop();
                               });
}

void KeyboardScreenCleanModeSession::scheduleRebuild()
{
    if (m_isRebuildScheduled || !m_isActive)
        return;
    m_isRebuildScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isRebuildScheduled = false;
            if (!m_isActive || m_isStopping)
                return;
            if (!rebuildOverlayWindows())
                tearDown(true);
        },
        Qt::QueuedConnection);
}

void KeyboardScreenCleanModeSession::requestStop()
{
    if (m_didRequestStop)
        return;
    m_didRequestStop = true;
    QMetaObject::invokeMethod(this, [this] { tearDown(true); }, Qt::QueuedConnection);
}

void KeyboardScreenCleanModeSession::tearDown(bool shouldNotify)
{
    if (m_isStopping)
        return;
    m_isStopping = true;
    ++m_generation;
    for (const QMetaObject::Connection& observer : std::as_const(m_observers))
        disconnect(observer);
    m_observers.clear();
    for (const QPointer<KeyboardScreenCleanModeOverlay>& overlay : std::exchange(m_overlayWindows, {})) {
        if (!overlay)
            continue;
        overlay->closeQuietly();
        overlay->deleteLater();
    }
    m_keyboardHold.reset();
    if (m_displaySleepAssertionID != 0) {
        const platform::PowerAssertionID id = std::exchange(m_displaySleepAssertionID, 0);
        if (m_inputs.assertions)
            m_inputs.assertions->release(id);
    }
    m_isActive = false;
    m_isStarting = false;
    m_isStopping = false;
    if (shouldNotify && m_onEnd)
        m_onEnd();
}

KeyboardScreenCleanModeService::SessionPointer makeKeyboardScreenCleanModeSession(std::function<void()> onEnd,
                                                                                  KeyboardScreenCleanModeSession::Inputs inputs)
{
    return std::shared_ptr<KeyboardScreenCleanModeSession>(new KeyboardScreenCleanModeSession(std::move(onEnd), std::move(inputs)),
                                                           [](KeyboardScreenCleanModeSession* session) {
                                                               session->tearDown(false);
                                                               session->deleteLater();
                                                           });
}

} // namespace quaymark
