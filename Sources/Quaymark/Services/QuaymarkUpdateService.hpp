#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/System/SoftwareUpdater.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quaymark {

struct QuaymarkUpdateState {
    enum class Kind { idle, checking, latest, networkDisabled, unsupported, failed, downloading, installing };

    Kind kind = Kind::idle;
    QString version; // downloading and installing only

    static QuaymarkUpdateState of(Kind kind) { return {kind, {}}; }
    static QuaymarkUpdateState downloading(QString version) { return {Kind::downloading, std::move(version)}; }
    static QuaymarkUpdateState installing(QString version) { return {Kind::installing, std::move(version)}; }

    bool isBusy() const { return kind == Kind::checking || kind == Kind::downloading || kind == Kind::installing; }
    bool operator==(const QuaymarkUpdateState&) const = default;
};

// One alert of the update check. A presenter shows it and calls `closed` once it is dismissed.
struct QuaymarkUpdateAlert {
    enum class Style { informational, warning };
    Style style = Style::informational;
    QString title;
    QString message;
    QString button;
    // Shown only when the application has a key or main window; otherwise skipped.
    bool needsWindow = false;
    bool operator==(const QuaymarkUpdateAlert&) const = default;
};
using QuaymarkUpdateAlertPresenter = std::function<void(const QuaymarkUpdateAlert&, std::function<void()> closed)>;

// Shows the framework's error prompt as the program's own alert, without asking the user.
class QuaymarkAutomaticUserDriver final : public platform::SoftwareUpdaterUserDriver {
public:
    QuaymarkAutomaticUserDriver(QuaymarkUpdateAlertPresenter presenter, std::function<void()> dismissFrameworkWindows);
    ~QuaymarkAutomaticUserDriver() override;

    void showUpdaterError(const platform::SoftwareUpdateError& error, std::function<void()> acknowledgement) override;

    static QuaymarkUpdateAlert errorAlert();

private:
    void presentNextTurn(QuaymarkUpdateAlert alert, std::function<void()> acknowledgement);

    QuaymarkUpdateAlertPresenter m_presenter;
    std::function<void()> m_dismissFrameworkWindows;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The update check the user starts by hand, behind the official-build and network gates.
// Main thread only.
class QuaymarkUpdateService final : public QObject, private platform::SoftwareUpdaterDelegate {
    Q_OBJECT
public:
    // A check the framework never answers ends in `failed` after this long.
    static constexpr Duration checkTimeout{60 * 1000};

    QuaymarkUpdateService(bool isOfficialBuild, std::function<bool()> networkAccessAllowed,
                          platform::SoftwareUpdateFramework& framework, Scheduler& scheduler,
                          QuaymarkUpdateAlertPresenter presenter = presentWithMessageBox, QObject* parent = nullptr);
    ~QuaymarkUpdateService() override;

    // The one service of the program: the official-build gate from this build's channel, the
    // network gate from the configuration (read at every check), the framework of this build.
    static QuaymarkUpdateService& shared();
    // Whether a check can find an update: a build updated with the system's packages has no feed.
    bool offersChecks() const { return m_framework.hasFeed(); }
    // Reads the configuration's networkAccessEnabled under the store's lock.
    static bool networkAccessEnabledInConfiguration();

    const QuaymarkUpdateState& state() const { return m_state; }
    void checkForUpdates();

    // The distribution channel this build was packaged for; only "official" builds update.
    static QString distributionChannel();
    static bool isOfficialChannel(const QString& channel) { return channel == QLatin1String("official"); }

    static void presentWithMessageBox(const QuaymarkUpdateAlert& alert, std::function<void()> closed);

    // The framework's view of the service, for the framework and for tests standing in for it.
    platform::SoftwareUpdaterDelegate& delegate() { return *this; }

Q_SIGNALS:
    void stateChanged();

private:
    std::expected<void, platform::SoftwareUpdateError> startUpdaterIfNeeded();
    void setState(QuaymarkUpdateState state);
    void heardFromFramework() { m_checkTimeout.cancel(); }
    void showImmediateAlert(const QString& messageKey, const QString& defaultMessage);
    void fail(const QString& prefix, const platform::SoftwareUpdateError& error);

    std::optional<platform::SoftwareUpdateError> mayPerformUpdateCheck() override;
    void didFindValidUpdate(const platform::SoftwareUpdateItem& item) override;
    void didNotFindUpdate(const std::optional<platform::SoftwareUpdateError>& error) override;
    void willDownloadUpdate(const platform::SoftwareUpdateItem& item) override;
    void didDownloadUpdate(const platform::SoftwareUpdateItem& item) override;
    void didFailToDownloadUpdate(const platform::SoftwareUpdateItem& item,
                                 const platform::SoftwareUpdateError& error) override;
    void willInstallUpdate(const platform::SoftwareUpdateItem& item) override;
    void didFinishUpdateCycle(const std::optional<platform::SoftwareUpdateError>& error) override;

    QuaymarkUpdateState m_state;
    const bool m_isOfficialBuild;
    std::function<bool()> m_networkAccessAllowed;
    platform::SoftwareUpdateFramework& m_framework;
    Scheduler& m_scheduler;
    QuaymarkUpdateAlertPresenter m_presenter;
    std::unique_ptr<QuaymarkAutomaticUserDriver> m_userDriver;
    std::unique_ptr<platform::SoftwareUpdater> m_updater; // after the driver: destroyed first
    bool m_didStartUpdater = false;
    ScheduledTask m_checkTimeout;
};

} // namespace quaymark
