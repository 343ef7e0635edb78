#pragma once

#include "Services/QuickSwitches/VeroVavoroError.hpp"
#include "Persistence/MotionDefaultsBackup.hpp"
#include "Services/SystemMotion/MotionDefaultsError.hpp"

#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <memory>

namespace quaymark {

class MotionDefaultsRunning;
struct MotionDefaultSetting;
class NotificationCenter;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;

// The reduce-motion switch: turning it on backs up the selected motion preferences, writes the
// reducing values and restarts the affected processes; turning it off puts the backed-up values
// back. It also stores the choice of options and moves the system to a new one while on.
// Operations run one at a time, in the order they were asked for. Main thread.
class SystemMotionEffectsService final : public QObject {
    Q_OBJECT
public:
    static inline const QString activeKey = QStringLiteral("Quaymark.veroVavoro.reduceSystemMotionActive");
    static inline const QString backupKey = QStringLiteral("Quaymark.veroVavoro.reduceSystemMotionBackup.v1");
    // Posted with no object after every change of the switch's state or choice.
    static inline const QString externalStateDidChangeNotification = veroVavoroExternalStateDidChange;

    struct Environment {
        std::shared_ptr<MotionDefaultsRunning> runner;
        QuaymarkConfigurationStore* configuration = nullptr;
        QuaymarkRuntimeStore* runtime = nullptr;
        NotificationCenter* notifications = nullptr;
        // The desktop's own animation switch follows the reduce-motion option.
        bool withDesktopAnimations = false;
        // The user's own desktop: only its animation switch is changed; the options that only
        // macOS has are never written.
        bool desktopOnly = false;
    };

    explicit SystemMotionEffectsService(Environment environment, QObject* parent = nullptr);
    ~SystemMotionEffectsService() override;

    // The one the program runs; none before start-up installs it.
    static SystemMotionEffectsService* shared();
    static void installShared(SystemMotionEffectsService* service);

    // The stored switch state.
    bool isEnabled() const;
    // On success the stored state equals `enabled`. A failed turn-on leaves the state matching
    // what the system holds afterwards: off when the earlier values came back, on (with the
    // backup kept, so turning off can try again) when they could not.
    QCoro::Task<MotionDefaultsResult> setEnabled(bool enabled);
    // Stores the choice (its known ids) and, while on, moves the system over to it.
    QCoro::Task<MotionDefaultsResult> setSelectedOptionIDs(QSet<QString> ids);

    bool isDesktopOnly() const { return m_environment.desktopOnly; }
    // Whether there is anything to change here (false on a desktop without an animation switch).
    bool hasAnythingToChange() const { return !m_environment.desktopOnly || m_environment.withDesktopAnimations; }

    // The stored choice's selection.
    QSet<QString> selectedOptionIDs() const;
    // None when absent, empty or refused.
    std::optional<MotionDefaultsBackup> loadBackup() const;
    // Operations started and not yet finished (the one running and those queued).
    int pendingOperations() const { return m_pending; }

private:
    class Turn;
    struct TurnAwaiter {
        SystemMotionEffectsService* service;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}
    };
    TurnAwaiter nextTurn() { return TurnAwaiter{this}; }
    void finishTurn();

    QList<MotionDefaultSetting> selectedSettings() const;
    void saveBackup(const MotionDefaultsBackup& backup);
    void removeBackup();
    void setActive(bool active);
    void postChange();

    Environment m_environment;
    bool m_turnTaken = false;
    int m_pending = 0;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace quaymark
