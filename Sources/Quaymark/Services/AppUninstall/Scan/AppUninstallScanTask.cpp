#include "Services/AppUninstall/Scan/AppUninstallScanTask.hpp"

#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"
#include "Services/AppUninstall/Scan/AppUninstallTargetReader.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <stop_token>
#include <thread>

namespace quaymark {

struct AppUninstallScanTask::Shared {
    std::stop_source stop;
    QPointer<AppUninstallScanTask> owner; // read on the owner's thread only
};

AppUninstallScanTask::AppUninstallScanTask(AppUninstallTarget target, AppUninstallRoots roots, AppUninstallScanStages stages, QObject* parent)
    : QObject(parent), m_target(std::move(target)), m_roots(std::move(roots)), m_stages(std::move(stages))
{
}

AppUninstallScanTask::~AppUninstallScanTask()
{
    cancel();
}

void AppUninstallScanTask::cancel()
{
    if (m_shared)
        m_shared->stop.request_stop();
    m_running = false;
}

void AppUninstallScanTask::start()
{
    cancel();
    auto shared = std::make_shared<Shared>();
    shared->owner = this;
    m_shared = shared;
    m_running = true;
    QObject* const receiver = QCoreApplication::instance();
    const auto deliver = [shared, receiver](AppUninstallScanUpdate update) {
        if (shared->stop.stop_requested())
            return;
        QMetaObject::invokeMethod(
            receiver,
            [shared, update = std::move(update)] {
                AppUninstallScanTask* const owner = shared->owner.data();
                if (owner == nullptr || shared->stop.stop_requested() || owner->m_shared != shared)
                    return;
                if (update.isFinished)
                    owner->m_running = false;
                Q_EMIT owner->updated(update);
            },
            Qt::QueuedConnection);
    };
    std::thread([shared, deliver, target = m_target, roots = m_roots, stages = m_stages]() mutable {
        const AppUninstallTarget read = AppUninstallTargetReader::read(std::move(target), roots);
        const AppUninstallScanner scanner(read, roots, std::move(stages), shared->stop.get_token());
        AppUninstallScanUpdate last;
        const QList<AppUninstallItem> items = scanner.scan([&](const AppUninstallScanUpdate& update) {
            last = update;
            deliver(update);
        });
        last.items = items;
        last.isFinished = true;
        last.target = read;
        deliver(std::move(last));
    }).detach();
}

} // namespace quaymark
