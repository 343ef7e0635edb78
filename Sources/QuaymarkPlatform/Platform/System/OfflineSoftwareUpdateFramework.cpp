#include "Platform/System/OfflineSoftwareUpdateFramework.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace quaymark::platform {

namespace {

class OfflineSoftwareUpdater final : public SoftwareUpdater {
public:
    OfflineSoftwareUpdater(SoftwareUpdaterUserDriver& driver, SoftwareUpdaterDelegate& delegate)
        : m_driver(driver), m_delegate(delegate)
    {
    }

    void setAutomaticallyChecksForUpdates(bool) override {}
    void setAutomaticallyDownloadsUpdates(bool) override {}
    std::expected<void, SoftwareUpdateError> start() override { return {}; }
    void dismissUpdateWindows() override {}

    void checkForUpdates() override
    {
        // Answers later, as a framework talking to a server would.
        QMetaObject::invokeMethod(&m_context, [this] {
            if (auto refusal = m_delegate.mayPerformUpdateCheck()) {
                m_delegate.didFinishUpdateCycle(refusal);
                return;
            }
            const SoftwareUpdateError error{QLatin1String(SoftwareUpdateError::frameworkDomain),
                                            OfflineSoftwareUpdateFramework::noFeedCode,
                                            QStringLiteral("This build has no update feed")};
            m_delegate.didNotFindUpdate(error);
            m_driver.showUpdaterError(error, [] {});
            m_delegate.didFinishUpdateCycle(error);
        }, Qt::QueuedConnection);
    }

private:
    SoftwareUpdaterUserDriver& m_driver;
    SoftwareUpdaterDelegate& m_delegate;
    QObject m_context; // pending answers go away with the updater
};

} // namespace

std::unique_ptr<SoftwareUpdater> OfflineSoftwareUpdateFramework::makeUpdater(SoftwareUpdaterUserDriver& driver,
                                                                            SoftwareUpdaterDelegate& delegate)
{
    return std::make_unique<OfflineSoftwareUpdater>(driver, delegate);
}

} // namespace quaymark::platform
