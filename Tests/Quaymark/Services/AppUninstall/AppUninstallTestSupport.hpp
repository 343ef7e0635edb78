#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Services/AppUninstall/AppUninstallService.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quaymark::testing {

// Takes the item away: a folder with what it holds, a file or a link itself.
inline void removeUninstallItem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// A Trash that does what each test tells it: move (remove the item), refuse with an errno, or
// claim a success and leave the item.
class UninstallScriptedRecycler final : public platform::FileRecycler {
public:
    enum class Act { move, refuse, claimSuccess, refuseButMove };
    std::function<Act(const QString& path)> act = [](const QString&) { return Act::move; };
    int refusalErrno = EIO;
    QString refusalText = QStringLiteral("Input/output error");
    QStringList asked;

    platform::RecycleOutcome recycle(const QStringList& paths) override
    {
        platform::RecycleOutcome outcome;
        for (const QString& path : paths) {
            asked.append(path);
            const Act what = act(path);
            if (what == Act::move || what == Act::refuseButMove)
                removeUninstallItem(path);
            if (what == Act::refuse || what == Act::refuseButMove) {
                outcome.error = refusalText;
                outcome.errorNumber = refusalErrno;
                outcome.permissionDenied = refusalErrno == EACCES || refusalErrno == EPERM;
            } else {
                outcome.trashed.append({path, path});
            }
        }
        return outcome;
    }
    platform::PutBackOutcome putBack(const QString&) override { return {{}, ENOTSUP}; }
};

// The Trash helper as each test scripts it; it answers at once.
class UninstallScriptedHelper final : public AppUninstallHelper {
public:
    std::function<AppUninstallHelperResult(const QString& path)> answer = [](const QString& path) {
        removeUninstallItem(path);
        return AppUninstallHelperResult{true, path, 0, {}, false};
    };
    bool healthy = true;
    bool enabled = true;
    QStringList asked;

    QCoro::Task<AppUninstallHelperResult> trashItem(QString path) override
    {
        asked.append(path);
        co_return answer(path);
    }
    // The sets asked about in one question each, in order, and how many of their items had moved
    // by then.
    QList<QStringList> questions;
    QList<int> movedByQuestion;
    QCoro::Task<bool> askAboutItems(QStringList paths) override
    {
        questions.append(paths);
        movedByQuestion.append(int(std::count_if(paths.cbegin(), paths.cend(), [](const QString& path) { return !QFileInfo::exists(path); })));
        co_return true;
    }
    QCoro::Task<bool> checkHealth() override { co_return healthy; }
    bool isEnabled() const override { return enabled; }
};

inline QString makeUninstallFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    return path;
}

inline AppUninstallItem uninstallItem(const QString& path, bool selectedByDefault = true)
{
    AppUninstallItem item;
    item.id = path;
    item.path = path;
    item.url = QUrl::fromLocalFile(path);
    item.displayName = QFileInfo(path).fileName();
    item.risk = selectedByDefault ? AppUninstallRisk::certain : AppUninstallRisk::possible;
    item.defaultSelected = selectedByDefault;
    return item;
}

// Drives a task on the manual scheduler and the event loop until it ends or the steps run out.
template <typename T>
std::optional<T> runUninstallTask(QCoro::Task<T> task, ManualScheduler& scheduler, Duration step = Duration(100), int steps = 400)
{
    std::optional<T> result;
    auto done = task.then([&](T value) { result = std::move(value); });
    // Moves run on worker threads: real time passes beside the program's before its clock moves on,
    // and the last answer is awaited in real time (bounded) without moving the clock further.
    for (int i = 0; i < steps && !result; ++i) {
        QCoreApplication::processEvents();
        if (result)
            break;
        QThread::msleep(1);
        QCoreApplication::processEvents();
        if (!result)
            scheduler.advance(step);
    }
    QDeadlineTimer deadline(20000);
    while (!result && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return result;
}

} // namespace quaymark::testing
