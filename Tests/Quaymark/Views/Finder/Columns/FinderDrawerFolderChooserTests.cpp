#include "Views/Finder/Columns/FinderDrawerFolderChooser.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

// The external-window count as the controller keeps it: never below zero.
struct Counter {
    qint64 count = 0;
    std::function<void(bool)> setter()
    {
        return [this](bool active) { count = active ? count + 1 : std::max<qint64>(count - 1, 0); };
    }
};

TEST(FinderDrawerFolderChooser, TheDialogCountsAsOneWindowFromShowingUntilItsCompletion)
{
    Counter counter;
    counter.count = 1; // another window of the drawer is open meanwhile
    FinderDrawerFolderChooser chooser;
    chooser.setExternalWindowPresentationActive = counter.setter();
    FinderDrawerFolderChooser::Completion pending;
    std::optional<qint64> countWhileShown;
    chooser.showDialog = [&](FinderDrawerFolderChooser::Completion completion) {
        countWhileShown = counter.count;
        pending = std::move(completion);
    };
    QStringList chosen;
    chooser.chooseFolderToAdd([&chosen](const QString& path) { chosen << path; });

    EXPECT_EQ(countWhileShown, 2);
    EXPECT_EQ(counter.count, 2); // still shown: the drawer stays and the panel stays lowered
    ASSERT_TRUE(pending);
    pending(QUrl::fromLocalFile(QStringLiteral("/srv/data/")));
    EXPECT_EQ(counter.count, 1); // the other window is still counted
    EXPECT_EQ(chosen, QStringList{"/srv/data"});
}

TEST(FinderDrawerFolderChooser, ACancelOrAnUnusableChoiceAddsNothingAndStillCountsOff)
{
    const struct {
        const char* name;
        std::optional<QUrl> answer;
    } cases[] = {
        {"cancelled", std::nullopt},
        {"a remote URL", QUrl(QStringLiteral("https://example.org/a"))},
        {"an empty URL", QUrl()},
    };
    for (const auto& c : cases) {
        Counter counter;
        FinderDrawerFolderChooser chooser;
        chooser.setExternalWindowPresentationActive = counter.setter();
        chooser.showDialog = [&c](FinderDrawerFolderChooser::Completion completion) { completion(c.answer); };
        bool added = false;
        chooser.chooseFolderToAdd([&added](const QString&) { added = true; });
        EXPECT_FALSE(added) << c.name;
        EXPECT_EQ(counter.count, 0) << c.name;
    }
}

QFileDialog* openFolderDialog()
{
    QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

TEST(FinderDrawerFolderChooser, TheRealDialogIsCountedWhileOpenAndGivesTheChosenFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Projects")));
    const QString projects = QDir(home.path()).filePath(QStringLiteral("Projects"));

    for (const bool accepts : {false, true}) {
        Counter counter;
        FinderDrawerFolderChooser chooser;
        chooser.setExternalWindowPresentationActive = counter.setter();
        chooser.showDialog = FinderDrawerFolderChooser::folderDialog(nullptr);
        QStringList chosen;
        chooser.chooseFolderToAdd([&chosen](const QString& path) { chosen << path; });

        QFileDialog* dialog = openFolderDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(counter.count, 1);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        if (accepts) {
            dialog->selectFile(projects);
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
        EXPECT_EQ(counter.count, 0) << accepts;
        EXPECT_EQ(chosen, accepts ? QStringList{QDir::cleanPath(projects)} : QStringList{}) << accepts;
        QApplication::processEvents();
    }
}

TEST(FinderDrawerFolderChooser, TheMovePanelCountsItsWindowUpOnceAndDownOnceInItsCompletion)
{
    for (const bool accepts : {true, false}) {
        Counter counter;
        counter.count = 1; // the tag editor is open meanwhile
        QList<bool> marks;
        FinderDrawerFolderChooser chooser;
        chooser.setExternalWindowPresentationActive = [&marks, set = counter.setter()](bool active) {
            marks.append(active);
            set(active);
        };
        FinderDrawerFolderChooser::Completion pending;
        chooser.showDialog = [&](FinderDrawerFolderChooser::Completion completion) { pending = std::move(completion); };
        QList<std::pair<QList<QUrl>, QUrl>> moves;
        FinderDrawerFileActions::Host host;
        host.openMoveTargetPanel = [&chooser](const QList<QUrl>& urls, auto move) { chooser.chooseMoveTarget(urls, std::move(move)); };
        host.performFileOperation = [&moves](const QList<QUrl>& urls, const QUrl& folder, int operation, bool, auto) {
            EXPECT_EQ(operation, FinderDrawerFileOperator::kMoveOperation);
            moves.append({urls, folder});
        };
        FinderDrawerFileActions actions({}, std::move(host));
        const QList<QUrl> items{QUrl::fromLocalFile(QStringLiteral("/srv/a.txt"))};

        actions.openMoveTargetPanel({});
        EXPECT_TRUE(marks.isEmpty()) << "no items, no panel";
        actions.openMoveTargetPanel(items);
        EXPECT_EQ(marks, QList<bool>{true});
        EXPECT_EQ(counter.count, 2) << "the drawer stays open while the panel is";
        ASSERT_TRUE(pending);
        pending(accepts ? std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/srv/target/"))) : std::nullopt);

        EXPECT_EQ(marks, (QList<bool>{true, false})) << accepts;
        EXPECT_EQ(counter.count, 1) << "the other window keeps its count";
        if (accepts) {
            ASSERT_EQ(moves.size(), 1);
            EXPECT_EQ(moves[0].first, items);
            EXPECT_EQ(moves[0].second, QUrl::fromLocalFile(QStringLiteral("/srv/target")));
            EXPECT_EQ(actions.recentMoveTargetURLs(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/srv/target"))});
        } else {
            EXPECT_TRUE(moves.isEmpty());
            EXPECT_TRUE(actions.recentMoveTargetURLs().isEmpty());
        }
    }
}

TEST(FinderDrawerFolderChooser, TheMoveDialogAsksForAFolderToMoveTo)
{
    Counter counter;
    FinderDrawerFolderChooser chooser;
    chooser.setExternalWindowPresentationActive = counter.setter();
    chooser.showDialog = FinderDrawerFolderChooser::moveTargetDialog(nullptr);
    chooser.chooseMoveTarget({QUrl::fromLocalFile(QStringLiteral("/srv/a"))}, {});
    QFileDialog* dialog = openFolderDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Move To"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Move"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(counter.count, 1);
    dialog->reject();
    EXPECT_EQ(counter.count, 0);
    QApplication::processEvents();
}

TEST(FinderDrawerFolderChooser, AddingAFolderUnhidesItAndAddsItOnlyWhenNotShownOrDefault)
{
    const QSet<QString> loaded{"/home/u", "/srv/shown"};
    const QSet<QString> defaults{"/home/u/Music", "/home/u"};
    const struct {
        const char* name;
        QString path;
        FinderDrawerFolderLists before;
        FinderDrawerFolderLists after;
    } cases[] = {
        {"a new folder", "/srv/new", {{"/srv/a"}, {}}, {{"/srv/a", "/srv/new"}, {}}},
        {"a hidden default folder is only un-hidden", "/home/u/Music", {{}, {"/home/u/Music", "/x"}}, {{}, {"/x"}}},
        {"a folder already shown", "/srv/shown", {{}, {}}, {{}, {}}},
        {"an added folder on show keeps its place", "/srv/shown", {{"/srv/shown", "/srv/z"}, {"/srv/shown"}}, {{"/srv/shown", "/srv/z"}, {}}},
        {"a hidden added folder comes back once", "/srv/b", {{"/srv/b", "/srv/b"}, {"/srv/b"}}, {{"/srv/b"}, {}}},
        {"repeats elsewhere are dropped, first wins", "/srv/c", {{"/a", "/a"}, {"/h", "/h"}}, {{"/a", "/srv/c"}, {"/h"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinderDrawerFolderChooser::addingFolder(c.path, c.before, loaded, defaults), c.after) << c.name;
}

TEST(FinderDrawerFolderChooser, OnlyLocalAbsoluteFoldersStandardize)
{
    EXPECT_EQ(FinderDrawerFolderChooser::standardizedFolderPath(QUrl::fromLocalFile("/srv/a/../b/")), "/srv/b");
    EXPECT_EQ(FinderDrawerFolderChooser::standardizedFolderPath(QUrl::fromLocalFile("/")), "/");
    EXPECT_FALSE(FinderDrawerFolderChooser::standardizedFolderPath(QUrl("smb://host/share")));
    EXPECT_FALSE(FinderDrawerFolderChooser::standardizedFolderPath(QUrl()));
}

TEST(FinderDrawerFolderChooser, TheChosenFolderIsStoredInTheConfigurationsLists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    store.updateConfiguration([](QuaymarkConfiguration& configuration) {
        configuration.finderDrawer.addedFolderPaths = {"/srv/a"};
        configuration.finderDrawer.hiddenFolderPaths = {"/srv/b", "/srv/c"};
    });
    const QSet<QString> loaded{"/home/u"};
    const QSet<QString> defaults{"/home/u/Music"};
    FinderDrawerFolderChooser::storeChosenFolder(store, QStringLiteral("/srv/b"), loaded, defaults);
    FinderDrawerFolderChooser::storeChosenFolder(store, QStringLiteral("/home/u"), loaded, defaults);
    FinderDrawerFolderChooser::storeChosenFolder(store, QStringLiteral("/home/u/Music"), loaded, defaults);
    const QuaymarkFinderDrawerConfiguration drawer = store.configuration().finderDrawer;
    EXPECT_EQ(drawer.addedFolderPaths, (QStringList{"/srv/a", "/srv/b"}));
    EXPECT_EQ(drawer.hiddenFolderPaths, QStringList{"/srv/c"});
}

} // namespace
