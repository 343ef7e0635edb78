// The first start on the demo desktop fills the dock row from the demo Dock list: its running
// applications are kept, Finder first, and the row gets its first order; a second start keeps
// what the first stored and imports nothing again.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/DockTiles/SystemDockImportWiring.hpp"
#include "Models/DockTiles/DockOrderSavedKeys.hpp"
#include "Services/DockTiles/SystemDockImport.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class SystemDockImportStartupTest : public DemoDesktopStartup {
protected:
    bool runUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            scheduler.advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    QStringList keptIDs() const
    {
        QStringList ids;
        for (const KeptDockApp& app : delegate->appState()->keptApps())
            ids << app.appID();
        return ids;
    }
};

TEST_F(SystemDockImportStartupTest, TheFirstStartKeepsTheDocksRunningApplicationsOnce)
{
    runsFirstRunImport = true;
    loadDemoDesktop();
    startDelegate();
    ASSERT_TRUE(runUntil([&] { return delegate->didStart() && delegate->systemDockImport(); }));
    ASSERT_TRUE(runUntil([&] { return !delegate->appState()->keptApps().isEmpty(); })) << "the import applied its plan";
    const QStringList kept{"bundle:com.apple.finder",  "bundle:com.apple.Safari",     "bundle:com.apple.mail",
                           "bundle:com.apple.Music",   "bundle:com.microsoft.VSCode", "bundle:com.apple.Terminal",
                           "bundle:notion.id"};
    EXPECT_EQ(keptIDs(), kept) << "Finder, then the Dock list's running applications in its order";
    const QStringList order = configuration->value<QStringList>(DockOrderSavedKeys::configurationKey, {});
    ASSERT_GE(order.size(), 2);
    EXPECT_EQ(order.first(), "a:bundle:com.apple.finder");
    EXPECT_EQ(order[1], "s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02");
    EXPECT_EQ(order.mid(order.size() - 6), (QStringList{"a:bundle:com.apple.Safari", "a:bundle:com.apple.mail", "a:bundle:com.apple.Music",
                                                        "a:bundle:com.microsoft.VSCode", "a:bundle:com.apple.Terminal", "a:bundle:notion.id"}));
    EXPECT_TRUE(configuration->value<bool>(SystemDockImport::importedKey, false));
    const auto keptTile = std::find_if(delegate->appState()->runningApps().begin(), delegate->appState()->runningApps().end(),
                                       [](const RunningAppInfo& app) { return app.id == "bundle:com.apple.Safari"; });
    ASSERT_NE(keptTile, delegate->appState()->runningApps().end());
    EXPECT_TRUE(keptTile->isKeptInDock) << "the running applications were rebuilt with the kept ones";

    // A second start, with the kept list emptied by hand: the flag holds the import back.
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.keptApps.clear(); });
    configuration->set(QStringList{}, DockOrderSavedKeys::configurationKey);
    delegate.reset();
    configuration.reset(); // written out before the next start reads it
    startDelegate();
    ASSERT_TRUE(runUntil([&] { return delegate->didStart() && delegate->systemDockImport(); }));
    bool finished = false;
    QObject::connect(delegate->systemDockImport(), &SystemDockImport::finished, [&] { finished = true; });
    for (int i = 0; i < 20; ++i) {
        scheduler.advance(std::chrono::milliseconds(50));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(finished);
    EXPECT_TRUE(keptIDs().isEmpty());
    EXPECT_TRUE(configuration->value<QStringList>(DockOrderSavedKeys::configurationKey, {}).isEmpty());
}

} // namespace
} // namespace quaymark
