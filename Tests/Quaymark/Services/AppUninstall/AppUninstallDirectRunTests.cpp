#include "Services/AppUninstall/AppUninstallDirectRun.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <unistd.h>

using namespace quaymark;

namespace {

AppUninstallItem directRunItem(const QString& path)
{
    AppUninstallItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.displayName = path.section(u'/', -1);
    item.path = path;
    item.risk = AppUninstallRisk::certain;
    item.defaultSelected = true;
    return item;
}

// A recycler that reports success and moves nothing.
class StubbornRecycler final : public platform::FileRecycler {
public:
    platform::RecycleOutcome recycle(const QStringList&) override { return {}; }
    platform::PutBackOutcome putBack(const QString&) override { return {}; }
};

class AppUninstallDirectRunTest : public ::testing::Test {
protected:
    QString make(const QString& relative, bool folder = false)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(folder ? path : QFileInfo(path).absolutePath());
        if (!folder) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("leftover");
        }
        return path;
    }
    AppUninstallRunResult run(std::shared_ptr<platform::FileRecycler> recycler, QList<AppUninstallItem> items)
    {
        return QCoro::waitFor(AppUninstallDirectRun::moveItemsToTrash(
            std::move(recycler), queue, std::move(items),
            [this](const AppUninstallItem& item, const std::optional<AppUninstallFailure>& failure) {
                handled << item.path + (failure ? QStringLiteral(" failed") : QString());
            }));
    }

    QTemporaryDir dir;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>(QStringLiteral("test.uninstall"));
    std::shared_ptr<platform::FreedesktopTrash> trash =
        std::make_shared<platform::FreedesktopTrash>(platform::FreedesktopTrash::Locations{dir.filePath("home/.local/share/Trash"), ::getuid()});
    QStringList handled;
};

TEST_F(AppUninstallDirectRunTest, MovesEachTargetIntoTheTrashAndCountsOneAlreadyGoneAsHandled)
{
    const QString folder = make("home/.config/notes", true);
    const QString inner = make("home/.config/notes/settings.json");
    const QString cache = make("home/.cache/notes.log");
    const QString link = dir.filePath("home/.local/share/notes-link");
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_EQ(::symlink("/nonexistent/target", QFile::encodeName(link).constData()), 0);
    const QString gone = dir.filePath("home/.local/state/notes");

    const AppUninstallRunResult result =
        run(trash, {directRunItem(inner), directRunItem(folder), directRunItem(cache), directRunItem(link), directRunItem(gone)});
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isEmpty());
    EXPECT_EQ(handled, (QStringList{folder, cache, gone, link})) << "shortest paths first; the inner file goes with its folder";
    for (const QString& path : {folder, cache, link})
        EXPECT_FALSE(AppUninstallDirectRun::existsAtPath(path)) << qPrintable(path);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("home/.local/share/Trash/files/notes/settings.json")));
    EXPECT_TRUE(QFileInfo(dir.filePath("home/.local/share/Trash/files/notes-link")).isSymLink()) << "a dangling link is moved like any item";
}

TEST_F(AppUninstallDirectRunTest, AnItemStillThereAfterAReportedMoveFails)
{
    const QString cache = make("home/.cache/notes.log");
    const AppUninstallRunResult result = run(std::make_shared<StubbornRecycler>(), {directRunItem(cache)});
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->size(), 1);
    EXPECT_EQ(result->first().id, cache);
    EXPECT_EQ(result->first().message, QStringLiteral("Couldn't move the item to Trash."));
    EXPECT_EQ(handled, QStringList{cache + " failed"});
}

} // namespace
