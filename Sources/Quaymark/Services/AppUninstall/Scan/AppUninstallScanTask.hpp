#pragma once

#include "Models/AppUninstall/AppUninstallScanUpdate.hpp"
#include "Models/AppUninstall/AppUninstallTarget.hpp"
#include "Services/AppUninstall/Scan/AppUninstallRoots.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanStage.hpp"

#include <QObject>

#include <memory>

namespace quaymark {

// Runs one leftover scan on a thread of its own: reads the target's entry, then the stages, and
// hands every update to the main thread. Cancelled by cancel(), start() or deleting the task; the
// thread then stops at its next check and delivers nothing more. Use it on the main thread.
class AppUninstallScanTask final : public QObject {
    Q_OBJECT

public:
    AppUninstallScanTask(AppUninstallTarget target, AppUninstallRoots roots, AppUninstallScanStages stages, QObject* parent = nullptr);
    ~AppUninstallScanTask() override;

    void start();
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // After each stage; the last one has isFinished set and the final items.
    void updated(const quaymark::AppUninstallScanUpdate& update);

private:
    struct Shared;

    AppUninstallTarget m_target;
    AppUninstallRoots m_roots;
    AppUninstallScanStages m_stages;
    std::shared_ptr<Shared> m_shared;
    bool m_running = false;
};

} // namespace quaymark
