// The drawer's Uninstall as a user meets it on the demo desktop, over a temporary home holding
// leftovers of the demo's Slack: the window opens over the drawer, lists the leftovers as the scan
// finds them, and Move to Trash puts the chosen ones into the user's Trash, with or without a root
// helper joined (the user's own leftovers never go to it). The demo's entries are copies in the
// test's folder, so nothing of the source tree can be moved. On a real X server: the icon's menu,
// the rows and the buttons are clicked through XTest after the pointer moved there along a path.
// Runs as AppUninstallStartupOnX11 under Xvfb (skipped elsewhere).
#include "Quaymark/App/AppLibrary/ApplicationDrawerStartup.hpp"

#include "App/AppUninstall/AppUninstallRunWiring.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/AppUninstall/AppUninstallWindowService.hpp"
#include "Views/AppUninstall/AppUninstallConfirmationView.hpp"
#include "Views/AppUninstall/AppUninstallItemRow.hpp"
#include "Views/AppUninstall/AppUninstallSelectionBox.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace app_uninstall_startup_test {

const QString uninstallSlackName = QStringLiteral("Slack");

// A root helper whose daemon is allowed and healthy; it notes what it is asked to move.
class AllowedStartupHelper final : public AppUninstallHelper {
public:
    QCoro::Task<AppUninstallHelperResult> trashItem(QString path) override
    {
        asked.append(path);
        co_return AppUninstallHelperResult{};
    }
    QCoro::Task<bool> askAboutItems(QStringList paths) override
    {
        asked.append(paths);
        co_return true;
    }
    QCoro::Task<bool> checkHealth() override { co_return true; }
    bool isEnabled() const override { return true; }
    QStringList asked;
};

class AppUninstallOnX11 : public ApplicationDrawerStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as AppUninstallStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        keepOnlyDemoApplications();
        previousHome.emplace("HOME");
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        copyDemoDesktop();
        log.mark();
        auto loaded = platform::SimulatedDesktop::fromFile(dir.filePath(QStringLiteral("demo/desktop.json")), scheduler.clock());
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        platform = desktop->platform();
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        applyEffectiveFullDiskAccess();
        takeDrawers();
    }
    void TearDown() override
    {
        ApplicationDrawerStartup::TearDown();
        previousHome.reset();
    }
    void copyDemoDesktop()
    {
        const QDir source(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo"));
        QDir().mkpath(dir.filePath(QStringLiteral("demo/applications")));
        ASSERT_TRUE(QFile::copy(source.filePath(QStringLiteral("desktop.json")), dir.filePath(QStringLiteral("demo/desktop.json"))));
        const QDir applications(source.filePath(QStringLiteral("applications")));
        for (const QString& name : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(applications.filePath(name), dir.filePath(QStringLiteral("demo/applications/") + name)));
    }
    QString write(const QString& relative, const QByteArray& bytes = "leftover")
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The icon right-clicked through the server and Uninstall chosen in its menu.
    bool chooseUninstall(ApplicationDrawerAppGridView& grid, const QString& name)
    {
        return chooseFromIconMenu(user, grid, indexOf(grid, name), QStringLiteral("Uninstall"));
    }
    // A click on the widget's centre through the server; whether it reached the widget.
    bool click(QWidget* widget) { return widget && user.clickOn(widget, widget->rect().center()); }
    // Clicks the rows' boxes until exactly the wanted leftovers are chosen.
    void choose(AppUninstallConfirmationView& view, const std::function<bool(const AppUninstallItem&)>& wanted)
    {
        for (const AppUninstallItem& item : view.model().items())
            if (view.model().selectedIDs().contains(item.id) != wanted(item)) {
                ASSERT_TRUE(click(view.row(item.id)->checkBox())) << "the click reached the box of " << item.path.toStdString();
            }
    }
    AppUninstallConfirmationView* openedView() const
    {
        AppUninstallWindowService* windows = delegate->uninstallWindows();
        if (!windows || windows->openTargetIDs().isEmpty())
            return nullptr;
        QWidget* window = windows->window(windows->openTargetIDs().constFirst());
        return window ? window->findChild<AppUninstallConfirmationView*>() : nullptr;
    }

    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousHome;
    quaymark::testing::X11StartupUser user{[this] {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }};
};

TEST_F(AppUninstallOnX11, TheDrawersUninstallOpensTheWindowOverTheDrawerAndItsCancelClosesIt)
{
    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseUninstall(*all, uninstallSlackName));
    AppUninstallWindowService* windows = delegate->uninstallWindows();
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->openTargetIDs().size(), 1);
    QWidget* window = windows->window(windows->openTargetIDs().constFirst());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->objectName().startsWith(QStringLiteral("Quaymark.uninstall.")));
    EXPECT_TRUE(window->objectName().contains(QStringLiteral("slackmacgap"))) << window->objectName().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(760, 560));
    EXPECT_TRUE(drawers->application().externalWindowPresentationReasons().contains(ExternalWindowPresentationReason::uninstallWindow))
        << "the drawer stays below the window and open";
    AppUninstallConfirmationView* view = openedView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return !view->model().isScanning(); }));
    ASSERT_TRUE(click(view->cancelButton())) << "the click reached Cancel";
    EXPECT_TRUE(runUntil([&] { return windows->openTargetIDs().isEmpty(); }));
    EXPECT_FALSE(drawers->application().externalWindowPresentationReasons().contains(ExternalWindowPresentationReason::uninstallWindow));
}

TEST_F(AppUninstallOnX11, UninstallingSlackListsItsLeftoversAndMovesTheChosenOnesToTheTrash)
{
    const QString id = QStringLiteral("com.tinyspeck.slackmacgap");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + id;
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME") + u'/' + id;
    write(QDir(dir.path()).relativeFilePath(config + QStringLiteral("/settings.json")), R"({"theme":"dark"})");
    write(QDir(dir.path()).relativeFilePath(cache + QStringLiteral("/Cache.db")), QByteArray(4096, 'x'));
    const QString unrelated = write(QStringLiteral("home/.config/other-app/settings.json"));

    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseUninstall(*all, uninstallSlackName));
    AppUninstallConfirmationView* view = openedView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return !view->model().isScanning(); })) << "the scan finishes";
    QStringList listed;
    for (const AppUninstallItem& item : view->model().items())
        listed << item.path;
    EXPECT_TRUE(listed.contains(config)) << listed.join(u',').toStdString();
    EXPECT_TRUE(listed.contains(cache)) << listed.join(u',').toStdString();
    EXPECT_FALSE(listed.contains(QFileInfo(unrelated).absolutePath()));
    ASSERT_NE(view->row(config), nullptr) << "each leftover has its row";

    // Only the two leftovers go: the user leaves the rest unticked.
    ASSERT_NO_FATAL_FAILURE(choose(*view, [&](const AppUninstallItem& item) { return item.path == config || item.path == cache; }));
    ASSERT_EQ(view->model().selectedIDs().size(), 2);
    ASSERT_TRUE(view->moveToTrashButton()->isEnabled());
    ASSERT_TRUE(click(view->moveToTrashButton())) << "the click reached Move to Trash";
    ASSERT_TRUE(runUntil([&] { return view->model().didCompleteDeletion() || !view->model().failures().isEmpty(); }));
    ASSERT_TRUE(view->model().didCompleteDeletion()) << (view->model().failures().isEmpty() ? std::string()
                                                                                            : view->model().failures().first().message.toStdString());
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_FALSE(QFileInfo::exists(cache));
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    // Both folders are named after the id: the second took the next free name in the Trash.
    QStringList trashed;
    for (const QString& name : QDir(trash + QStringLiteral("/files")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(trash + QStringLiteral("/files/") + name);
        trashed << folder.entryList(QDir::Files);
        EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"))) << qPrintable(name);
    }
    trashed.sort();
    EXPECT_EQ(trashed, (QStringList{"Cache.db", "settings.json"})) << "both leftovers are in the user's Trash";
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("demo/applications/") + id + QStringLiteral(".desktop")))) << "the entry was left unticked";
}


TEST_F(AppUninstallOnX11, ChoosingUninstallAgainForAWindowLeftOnItsCompletionStartsAtTheFirstPage)
{
    const QString id = QStringLiteral("com.tinyspeck.slackmacgap");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + id;
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME") + u'/' + id;
    write(QDir(dir.path()).relativeFilePath(config + QStringLiteral("/settings.json")), R"({"theme":"dark"})");
    write(QDir(dir.path()).relativeFilePath(cache + QStringLiteral("/Cache.db")), QByteArray(512, 'x'));

    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseUninstall(*all, uninstallSlackName));
    QPointer<AppUninstallConfirmationView> first = openedView();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(runUntil([&] { return !first->model().isScanning(); }));
    // Only the settings go; the window is left open on its completion page.
    ASSERT_NO_FATAL_FAILURE(choose(*first, [&](const AppUninstallItem& item) { return item.path == config; }));
    ASSERT_TRUE(click(first->moveToTrashButton())) << "the click reached Move to Trash";
    ASSERT_TRUE(runUntil([&] { return first->model().didCompleteDeletion(); }));
    ASSERT_TRUE(first->doneButton()->isVisibleTo(first));
    AppUninstallWindowService* windows = delegate->uninstallWindows();
    QPointer<QWidget> window = windows->window(windows->openTargetIDs().constFirst());

    all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseUninstall(*all, uninstallSlackName));
    ASSERT_EQ(windows->openTargetIDs().size(), 1);
    EXPECT_EQ(windows->window(windows->openTargetIDs().constFirst()), window.data()) << "the open window is raised";
    AppUninstallConfirmationView* again = openedView();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(first.isNull()) << "the completed page is gone";
    EXPECT_FALSE(again->model().didCompleteDeletion());
    EXPECT_FALSE(again->doneButton()->isVisibleTo(again));
    EXPECT_TRUE(again->moveToTrashButton()->isVisibleTo(again));
    EXPECT_TRUE(again->rescanButton()->isVisibleTo(again));
    ASSERT_TRUE(runUntil([&] { return !again->model().isScanning(); })) << "the scan runs again";
    QStringList listed;
    for (const AppUninstallItem& item : again->model().items())
        listed << item.path;
    EXPECT_TRUE(listed.contains(cache)) << listed.join(u',').toStdString();
    EXPECT_FALSE(listed.contains(config)) << "what went to the Trash is not found again";
}

TEST_F(AppUninstallOnX11, WithTheHelpersDaemonAllowedTheUsersOwnLeftoverGoesStraightIntoTheTrash)
{
    const QString id = QStringLiteral("com.tinyspeck.slackmacgap");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + id;
    write(QDir(dir.path()).relativeFilePath(config + QStringLiteral("/settings.json")), R"({"theme":"dark"})");
    AppUninstallRunWiring* runs = delegate->uninstallRuns();
    ASSERT_NE(runs, nullptr);
    AppUninstallHelper* programHelper = runs->helper();
    AllowedStartupHelper helper;
    runs->setHelper(&helper);
    const struct Restore {
        AppUninstallRunWiring* runs;
        AppUninstallHelper* helper;
        ~Restore() { runs->setHelper(helper); }
    } restore{runs, programHelper};

    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseUninstall(*all, uninstallSlackName));
    AppUninstallConfirmationView* view = openedView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(runUntil([&] { return !view->model().isScanning(); }));
    ASSERT_NO_FATAL_FAILURE(choose(*view, [&](const AppUninstallItem& item) { return item.path == config; }));
    ASSERT_EQ(view->model().selectedIDs().size(), 1);
    ASSERT_TRUE(click(view->moveToTrashButton())) << "the click reached Move to Trash";
    EXPECT_TRUE(runUntil([&] { return view->model().didCompleteDeletion() || !view->model().failures().isEmpty(); }));
    EXPECT_TRUE(view->model().didCompleteDeletion()) << "the permission flow asks for no daemon the leftover does not need";
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_TRUE(helper.asked.isEmpty()) << "the user's own folder went straight to the Trash";
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/") + id + QStringLiteral("/settings.json")));
}

} // namespace app_uninstall_startup_test
} // namespace quaymark
