#pragma once

#include "Foundation/Clock.hpp"
#include "Models/QuickSwitches/VeroVavoroKind.hpp"
#include "Models/QuickSwitches/VeroVavoroState.hpp"
#include "Services/QuickSwitches/VeroVavoroEnvironment.hpp"
#include "Services/QuickSwitches/VeroVavoroItem.hpp"
#include "Services/QuickSwitches/VeroVavoroSwitches.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class NotificationCenter;

// The one service of the quick switches: publishes every switch's state, refreshes them (one
// full refresh at a time, throttled, with at most one forced refresh queued), flips them (asking
// for a missing permission first), keeps their busy and loading flags and reports failed changes
// in an alert. Main thread only.
class VeroVavoroService final : public QObject {
    Q_OBJECT
public:
    static inline const QString externalStateDidChange = veroVavoroExternalStateDidChange;
    // A refresh without force this soon after the last one does nothing.
    static constexpr Duration refreshThrottle = seconds(3);

    // Shows a failure: the alert's title and its informative text.
    using AlertPresenter = std::function<void(const QString& title, const QString& message)>;

    VeroVavoroService(std::shared_ptr<VeroVavoroEnvironment> environment, const Clock& clock, NotificationCenter& notifications,
                      QObject* parent = nullptr);
    ~VeroVavoroService() override;

    // The program's instance once the wiring installed it; none before.
    static VeroVavoroService* shared();
    static void setShared(VeroVavoroService* service);

    const QHash<VeroVavoroKind, VeroVavoroState>& states() const { return m_states; }
    VeroVavoroState state(VeroVavoroKind kind) const { return m_states.value(kind); }
    const QList<VeroVavoroItem>& items() const { return m_items; }
    bool isRefreshing() const { return m_refreshRunning; }
    // The program's seams are filled here after construction.
    VeroVavoroEnvironment& environment() { return *m_environment; }

    void refresh(bool force);
    // Reads again only the switches not offered now, so one whose service came is offered again
    // (one read at a time, one more queued). Loading flags stay as they are.
    void refreshUnoffered();
    void toggle(VeroVavoroKind kind);
    void refreshDockAutoHide();
    void setDockAutoHide(bool on);
    void showDockFailure(const QString& message);

    QString title(VeroVavoroKind kind) const;
    // The program's alert: an informational message box with one OK button, over other windows,
    // centred on the interaction screen, not blocking the event loop.
    static AlertPresenter messageBoxPresenter();

    // Reading and changing one switch, independent of any instance.
    static QCoro::Task<std::expected<SwitchStatusValue, VeroVavoroError>> currentStatus(VeroVavoroKind kind,
                                                                                       std::shared_ptr<const VeroVavoroEnvironment> environment);
    static QCoro::Task<std::optional<VeroVavoroError>> set(VeroVavoroKind kind, bool isOn,
                                                          std::shared_ptr<const VeroVavoroEnvironment> environment);

Q_SIGNALS:
    // The state map was published.
    void statesChanged();

private:
    static QCoro::Task<void> loadAll(QPointer<VeroVavoroService> self, QList<VeroVavoroKind> kinds);
    static QCoro::Task<void> performSetTask(QPointer<VeroVavoroService> self, VeroVavoroKind kind, bool isOn);
    static QCoro::Task<void> refreshAndToggleTask(QPointer<VeroVavoroService> self, VeroVavoroKind kind);
    static QCoro::Task<void> dockReadTask(QPointer<VeroVavoroService> self, quint64 generation);
    static QCoro::Task<void> unofferedReadTask(QPointer<VeroVavoroService> self, QList<VeroVavoroKind> kinds);
    // The desktop's shell serves the switch (the real desktop's dock or top bar).
    static bool servedByDesktopShell(VeroVavoroKind kind, const VeroVavoroEnvironment& environment);
    // The state a read tells; on the user's own desktop a switch read as unavailable is not offered.
    static VeroVavoroState stateFrom(const std::expected<SwitchStatusValue, VeroVavoroError>& read, const VeroVavoroEnvironment& environment);

    void performToggle(VeroVavoroKind kind);
    void performSet(VeroVavoroKind kind, bool isOn);
    void refreshAndToggle(VeroVavoroKind kind);
    void requestSystemEventsAutomation(const QString& featureName, std::function<void()> action);
    void requestCleanModeAccessibility();
    void showFailureAlert(const QString& title, const QString& message);
    void publish();

    std::shared_ptr<VeroVavoroEnvironment> m_environment;
    const Clock& m_clock;
    QHash<VeroVavoroKind, VeroVavoroState> m_states;
    QList<VeroVavoroItem> m_items;
    bool m_refreshRunning = false;
    bool m_needsForcedRefresh = false;
    bool m_unofferedReadRunning = false;
    bool m_needsUnofferedRead = false;
    std::optional<Duration> m_lastRefresh; // monotonic
    quint64 m_dockRefreshGeneration = 0;
    AlertPresenter m_presentAlert;
};

} // namespace quaymark
