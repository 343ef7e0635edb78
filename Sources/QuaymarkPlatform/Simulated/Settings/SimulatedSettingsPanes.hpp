#pragma once

#include "Platform/System/PermissionStatus.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

class SimulatedDesktop;

// The simulated system settings: the pages the desktop file lists. Opening one records it and
// tells the program's stand-in window to show it; a privacy page's switch grants or revokes the
// simulated permission. Main thread.
class SimulatedSettingsPanes final : public QObject, public SettingsPanes {
    Q_OBJECT
public:
    // Opens remembered at most (the oldest go first).
    static constexpr int maximumRecordedOpens = 64;
    // What openHome records.
    static inline const QString homeID = QStringLiteral("home");

    explicit SimulatedSettingsPanes(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    bool supports(const QString& settingsID) const override;
    bool hasLegacyPane(const QString& prefPaneName) const override;
    QCoro::Task<std::optional<QString>> open(const QString& settingsID) override;
    QCoro::Task<std::optional<QString>> openHome() override;

    // The page a settings id opens: the one listed with that id, else the one listed with the id
    // before its anchor ("?" or ":").
    std::optional<SimulatedSettingsPane> pane(const QString& settingsID) const;
    // Settings ids opened so far, oldest first (homeID for the start page).
    QStringList openedPanes() const;

    // A privacy page's permission now: allowed or not.
    bool isGranted(SimulatedSettingsPane::Permission permission, const QString& automationTarget = {}) const;
    void setGranted(SimulatedSettingsPane::Permission permission, bool granted, const QString& automationTarget = {});
    // The applications an Automation page lists.
    QStringList automationTargets() const;

Q_SIGNALS:
    void paneOpened(const quaymark::platform::SimulatedSettingsPane& pane);
    void homeOpened();

private:
    void record(const QString& id);

    SimulatedDesktop& m_desktop;
    mutable QMutex m_mutex;
    QStringList m_opened;
};

} // namespace quaymark::platform
