#include "Services/QuaymarkUpdateService.hpp"

#include "Platform/System/OfflineSoftwareUpdateFramework.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace quaymark {

using platform::SoftwareUpdateError;
using platform::SoftwareUpdateItem;

namespace {

QString text(const char* key, const char* defaultValue)
{
    return QuaymarkL10n::string(QLatin1String(key), QString::fromUtf8(defaultValue));
}

QWidget* keyOrMainWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isWindow() && !(widget->windowFlags() & Qt::ToolTip))
            return widget;
    }
    return nullptr;
}

} // namespace

// ---- user driver

QuaymarkAutomaticUserDriver::QuaymarkAutomaticUserDriver(QuaymarkUpdateAlertPresenter presenter,
                                                         std::function<void()> dismissFrameworkWindows)
    : m_presenter(std::move(presenter))
    , m_dismissFrameworkWindows(std::move(dismissFrameworkWindows))
{
}

QuaymarkAutomaticUserDriver::~QuaymarkAutomaticUserDriver()
{
    *m_alive = false;
}

QuaymarkUpdateAlert QuaymarkAutomaticUserDriver::errorAlert()
{
    return {QuaymarkUpdateAlert::Style::warning, text("about.update.error.title", "Update Error!"),
            text("about.update.error.message", "There was an error getting update information. Please try again"),
            text("about.update.error.dismiss", "Cancel Update"), false};
}

void QuaymarkAutomaticUserDriver::showUpdaterError(const SoftwareUpdateError&, std::function<void()> acknowledgement)
{
    if (m_dismissFrameworkWindows)
        m_dismissFrameworkWindows();
    presentNextTurn(errorAlert(), std::move(acknowledgement));
}

void QuaymarkAutomaticUserDriver::presentNextTurn(QuaymarkUpdateAlert alert, std::function<void()> acknowledgement)
{
    // After the framework's windows are gone, so the two never show at once.
    std::weak_ptr<bool> alive = m_alive;
    QuaymarkUpdateAlertPresenter presenter = m_presenter;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [alive, presenter, alert, acknowledgement] {
        const auto flag = alive.lock();
        if (flag && *flag && presenter)
            presenter(alert, acknowledgement);
        else if (acknowledgement)
            acknowledgement();
    }, Qt::QueuedConnection);
}

// ---- service

QuaymarkUpdateService::QuaymarkUpdateService(bool isOfficialBuild, std::function<bool()> networkAccessAllowed,
                                             platform::SoftwareUpdateFramework& framework, Scheduler& scheduler,
                                             QuaymarkUpdateAlertPresenter presenter, QObject* parent)
    : QObject(parent)
    , m_isOfficialBuild(isOfficialBuild)
    , m_networkAccessAllowed(std::move(networkAccessAllowed))
    , m_framework(framework)
    , m_scheduler(scheduler)
    , m_presenter(std::move(presenter))
{
}

QuaymarkUpdateService::~QuaymarkUpdateService() = default;

QuaymarkUpdateService& QuaymarkUpdateService::shared()
{
    // This build has no update feed: its framework is the offline stand-in.
    static platform::OfflineSoftwareUpdateFramework framework;
    static QtScheduler scheduler;
    static QuaymarkUpdateService* service = new QuaymarkUpdateService(
        isOfficialChannel(distributionChannel()), &QuaymarkUpdateService::networkAccessEnabledInConfiguration, framework,
        scheduler);
    return *service;
}

bool QuaymarkUpdateService::networkAccessEnabledInConfiguration()
{
    return QuaymarkConfigurationStore::shared().withConfiguration(
        [](const QuaymarkConfiguration& configuration) { return configuration.networkAccessEnabled; });
}

QString QuaymarkUpdateService::distributionChannel()
{
#ifdef QUAYMARK_DISTRIBUTION_CHANNEL
    return QStringLiteral(QUAYMARK_DISTRIBUTION_CHANNEL);
#else
    return {};
#endif
}

void QuaymarkUpdateService::checkForUpdates()
{
    using Kind = QuaymarkUpdateState::Kind;
    if (m_state.isBusy())
        return;
    if (!m_isOfficialBuild) {
        setState(QuaymarkUpdateState::of(Kind::unsupported));
        showImmediateAlert(QStringLiteral("about.update.officialOnly"), QStringLiteral("Official builds only"));
        return;
    }
    if (!m_networkAccessAllowed || !m_networkAccessAllowed()) {
        setState(QuaymarkUpdateState::of(Kind::networkDisabled));
        showImmediateAlert(QStringLiteral("about.update.networkDisabled"),
                           QStringLiteral("Network access is off; turn it on in Settings > Permissions > Network, then try again"));
        return;
    }
    if (auto started = startUpdaterIfNeeded(); !started) {
        QuaymarkDiagnostics::error(QStringLiteral("Update service failed to start: ") + started.error().description);
        setState(QuaymarkUpdateState::of(Kind::failed));
        return;
    }
    setState(QuaymarkUpdateState::of(Kind::checking));
    m_checkTimeout = ScheduledTask(&m_scheduler, m_scheduler.after(checkTimeout, this, [this] {
        if (m_state.kind != QuaymarkUpdateState::Kind::checking)
            return;
        QuaymarkDiagnostics::error(QStringLiteral("Update check failed: no answer within %1 seconds")
                                       .arg(checkTimeout.count() / 1000));
        setState(QuaymarkUpdateState::of(QuaymarkUpdateState::Kind::failed));
    }));
    m_updater->checkForUpdates();
}

std::expected<void, SoftwareUpdateError> QuaymarkUpdateService::startUpdaterIfNeeded()
{
    if (m_didStartUpdater)
        return {};
    auto driver = std::make_unique<QuaymarkAutomaticUserDriver>(m_presenter, [this] {
        if (m_updater)
            m_updater->dismissUpdateWindows();
    });
    auto updater = m_framework.makeUpdater(*driver, *this);
    updater->setAutomaticallyChecksForUpdates(false);
    updater->setAutomaticallyDownloadsUpdates(false);
    if (auto started = updater->start(); !started)
        return std::unexpected(started.error()); // nothing kept: the next check builds a new one
    m_userDriver = std::move(driver);
    m_updater = std::move(updater);
    m_didStartUpdater = true;
    return {};
}

void QuaymarkUpdateService::setState(QuaymarkUpdateState state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void QuaymarkUpdateService::showImmediateAlert(const QString& messageKey, const QString& defaultMessage)
{
    if (!m_presenter)
        return;
    m_presenter({QuaymarkUpdateAlert::Style::informational, text("about.update.dialog.title", "Software Update"),
                 QuaymarkL10n::string(messageKey, defaultMessage), text("about.update.dialog.dismiss", "OK"), true},
                [] {});
}

void QuaymarkUpdateService::fail(const QString& prefix, const SoftwareUpdateError& error)
{
    QuaymarkDiagnostics::error(prefix + error.description);
    setState(QuaymarkUpdateState::of(QuaymarkUpdateState::Kind::failed));
}

std::optional<SoftwareUpdateError> QuaymarkUpdateService::mayPerformUpdateCheck()
{
    heardFromFramework();
    if (!m_isOfficialBuild) {
        setState(QuaymarkUpdateState::of(QuaymarkUpdateState::Kind::unsupported));
        return SoftwareUpdateError{QStringLiteral("QuaymarkUpdateError"), 0,
                                   QStringLiteral("Only official Quaymark builds can update")};
    }
    if (!m_networkAccessAllowed || !m_networkAccessAllowed()) {
        setState(QuaymarkUpdateState::of(QuaymarkUpdateState::Kind::networkDisabled));
        return SoftwareUpdateError{QStringLiteral("QuaymarkUpdateError"), 1,
                                   QStringLiteral("Quaymark network access is disabled")};
    }
    return std::nullopt;
}

void QuaymarkUpdateService::didFindValidUpdate(const SoftwareUpdateItem& item)
{
    heardFromFramework();
    setState(QuaymarkUpdateState::downloading(item.displayVersion));
}

void QuaymarkUpdateService::didNotFindUpdate(const std::optional<SoftwareUpdateError>& error)
{
    heardFromFramework();
    if (!error || error->isNoUpdate())
        setState(QuaymarkUpdateState::of(QuaymarkUpdateState::Kind::latest));
    else
        fail(QStringLiteral("Update check failed: "), *error);
}

void QuaymarkUpdateService::willDownloadUpdate(const SoftwareUpdateItem& item)
{
    heardFromFramework();
    setState(QuaymarkUpdateState::downloading(item.displayVersion));
}

void QuaymarkUpdateService::didDownloadUpdate(const SoftwareUpdateItem& item)
{
    heardFromFramework();
    setState(QuaymarkUpdateState::installing(item.displayVersion));
}

void QuaymarkUpdateService::didFailToDownloadUpdate(const SoftwareUpdateItem&, const SoftwareUpdateError& error)
{
    heardFromFramework();
    fail(QStringLiteral("Update download failed: "), error);
}

void QuaymarkUpdateService::willInstallUpdate(const SoftwareUpdateItem& item)
{
    heardFromFramework();
    setState(QuaymarkUpdateState::installing(item.displayVersion));
}

void QuaymarkUpdateService::didFinishUpdateCycle(const std::optional<SoftwareUpdateError>& error)
{
    heardFromFramework();
    if (!error)
        return;
    if (error->isNoUpdate())
        setState(QuaymarkUpdateState::of(QuaymarkUpdateState::Kind::latest));
    else
        fail(QStringLiteral("Update cycle failed: "), *error);
}

void QuaymarkUpdateService::presentWithMessageBox(const QuaymarkUpdateAlert& alert, std::function<void()> closed)
{
    QWidget* window = keyOrMainWindow();
    if (alert.needsWindow && !window) {
        if (closed)
            closed();
        return;
    }
    auto* box = new QMessageBox(alert.style == QuaymarkUpdateAlert::Style::warning ? QMessageBox::Warning
                                                                                  : QMessageBox::Information,
                                alert.title, alert.message, QMessageBox::NoButton, window);
    box->addButton(alert.button, QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [closed](int) {
        if (closed)
            closed();
    });
    box->open(); // modal without blocking the main thread in a nested loop
}

} // namespace quaymark
