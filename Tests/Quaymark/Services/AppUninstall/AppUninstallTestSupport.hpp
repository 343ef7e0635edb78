#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Services/AppUninstall/AppUninstallService.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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
class ScriptedRecycler final : public platform::FileRecycler {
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
class ScriptedHelper final : public AppUninstallHelper {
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
    for (int i = 0; i < steps && !result; ++i) {
        QCoreApplication::processEvents();
        if (!result)
            scheduler.advance(step);
    }
    return result;
}

} // namespace quaymark::testing
