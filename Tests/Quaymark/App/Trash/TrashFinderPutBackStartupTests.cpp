#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Support/OwnTrashFolder.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Trash/TrashDrawerController.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Simulated/FileManager/SimulatedFinder.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>

// The program started on the demo desktop without Full Disk Access: the Trash drawer's Put Back
// goes through the file manager, which reveals and selects the item in its Trash window, turns
// on its Put Back command, has it pressed and moves the item back to where it came from.

using namespace quaymark;
using namespace std::chrono_literals;

namespace trash_finder_put_back_startup_test {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class TrashFinderPutBackStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(origin.isValid());
        trashFiles = TrashService::userTrashDirectory();
        ASSERT_TRUE(QDir::cleanPath(trashFiles).startsWith(QDir::cleanPath(QDir::tempPath())));
        // A name with a quotation mark and a backslash reaches the file manager's scripts intact.
        writeFile(trashFiles + "/" + itemName, QByteArray(300, 'x'));
        platform::FreedesktopTrashInfo record{origin.filePath(itemName), QDateTime::currentDateTime()};
        writeFile(QFileInfo(trashFiles).absolutePath() + "/info/" + itemName + ".trashinfo", record.format());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        desktop->setAutomationPermission(platform::fileManagerBundleIdentifier, platform::PermissionStatus::Allowed);
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::menuItemPressed, desktop.get(),
                         [this](qint32, const QStringList& titles) {
                             const std::lock_guard lock(pressedMutex);
                             pressed.append(titles.join(QLatin1Char('>')));
                         }, Qt::DirectConnection);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        trash = &delegate->mainPanel()->hoverDrawers()->trash();
        trash->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        quaymark::testing::removeOwnTrash(trashFiles);
    }
    // Worker threads read and change the Trash: real time passes as well as the program's.
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return done();
    }
    TrashDrawerModel* model() const { return dynamic_cast<TrashDrawerModel*>(trash->content()); }
    QStringList pressedItems()
    {
        const std::lock_guard lock(pressedMutex);
        return pressed;
    }

    const QString itemName = QStringLiteral("minutes \"final\" \\ copy.txt");
    QTemporaryDir origin;
    QString trashFiles;
    TrashDrawerController* trash = nullptr;
    std::mutex pressedMutex;
    QStringList pressed;
};

TEST_F(TrashFinderPutBackStartup, PutBackInTheDrawerGoesThroughTheFileManagersCommand)
{
    auto* finder = dynamic_cast<platform::SimulatedFinder*>(platform.fileManagerScripting.get());
    ASSERT_NE(finder, nullptr);
    trash->show();
    ASSERT_TRUE(settleUntil([&] {
        return model() && model()->loadState() == TrashDrawerLoadState::ready && model()->items().size() == 1;
    }));
    const TrashItem item = model()->items().first();
    EXPECT_EQ(item.name, itemName);

    model()->restore(item);
    ASSERT_TRUE(settleUntil([&] { return QFileInfo::exists(origin.filePath(itemName)) && !model()->isBusy(); }));
    EXPECT_FALSE(QFileInfo::exists(trashFiles + "/" + itemName));
    EXPECT_EQ(pressedItems(), QStringList{QStringLiteral("File>Put Back")}) << "the file manager's own command ran";
    bool revealed = false;
    for (const platform::SimulatedFinder::Run& run : finder->runs())
        revealed = revealed || run.script.contains(QLatin1String("reveal targetItem"));
    EXPECT_TRUE(revealed);
    EXPECT_EQ(finder->selection(), std::nullopt) << "the item left the Trash window";
    ASSERT_TRUE(settleUntil([&] { return model()->items().isEmpty(); }));
}

} // namespace trash_finder_put_back_startup_test
