#pragma once

#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"

#include "Platform/System/PowerAssertions.hpp"
#include "Platform/System/SessionEvents.hpp"
#include "Platform/Workspace/KeyboardCapture.hpp"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QScreen;

namespace quaymark {

class KeyboardScreenCleanModeOverlay;

// One run of the cleaning mode: the whole keyboard taken and dropped, a black overlay on every
// screen (rebuilt when the screens change), display sleep kept off, and an end when the system
// sleeps, the session locks, the program quits, the keyboard is taken back or the exit button
// is clicked twice. Main thread.
class KeyboardScreenCleanModeSession final : public QObject, public KeyboardScreenCleanModeSessionManaging {
    Q_OBJECT
public:
    static inline const QString assertionName = QStringLiteral("Quaymark keyboard and screen clean mode");

    struct Inputs {
        std::shared_ptr<platform::KeyboardCapture> keyboard;
        std::shared_ptr<platform::PowerAssertions> assertions;
        std::shared_ptr<platform::SessionEvents> sessionEvents;
        // The screens in the system's order (none: the application's).
        std::function<QList<QScreen*>()> screens;
    };

    KeyboardScreenCleanModeSession(std::function<void()> onEnd, Inputs inputs, QObject* parent = nullptr);
    ~KeyboardScreenCleanModeSession() override;

    bool isActive() const override { return m_isActive; }
    QCoro::Task<std::expected<void, ScreenAwakeError>> start() override;
    void tearDown(bool shouldNotify) override;

    const QList<QPointer<KeyboardScreenCleanModeOverlay>>& overlayWindows() const { return m_overlayWindows; }
    int observerCount() const { return int(m_observers.size()); }

private:
    std::expected<void, ScreenAwakeError> rebuildOverlayWindows();
    void installObservers();
    void scheduleRebuild();
    void requestStop();

    std::function<void()> m_onEnd;
    Inputs m_inputs;
    QList<QPointer<KeyboardScreenCleanModeOverlay>> m_overlayWindows;
    std::unique_ptr<platform::KeyboardCaptureHold> m_keyboardHold;
    QList<QMetaObject::Connection> m_observers;
    platform::PowerAssertionID m_displaySleepAssertionID = 0;
    // One stop per run, however often the keyboard is taken back.
    bool m_didRequestStop = false;
    bool m_isRebuildScheduled = false;
    bool m_isStarting = false;
    bool m_isStopping = false;
    bool m_isActive = false;
    // Counts tear-downs: a start that waited on the system sees it was ended meanwhile.
    quint64 m_generation = 0;
};

// The real session of the cleaning mode over a platform's keyboard, assertions and session
// events; deleted later so a handler that ends it may still return through it.
KeyboardScreenCleanModeService::SessionPointer makeKeyboardScreenCleanModeSession(std::function<void()> onEnd,
                                                                                  KeyboardScreenCleanModeSession::Inputs inputs);

} // namespace quaymark
