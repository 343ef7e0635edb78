// The Finder drawer as start-up makes it on the demo desktop, over a temporary home: the home
// column's header menu sorts the column by size, which lists it under size titles, and makes a
// new text file there from the New submenu. Every click goes through XTest on a real X server
// (FinderDrawerSortOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Platform/Platform.hpp"
#include "Simulated/Workspace/SimulatedDockPreferences.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace quaymark {
namespace {

class FinderDrawerSortOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Projects")));
        writeFile(QStringLiteral("big.bin"), 2 * 1024 * 1024);
        writeFile(QStringLiteral("small.txt"), 10);
    }
    void writeFile(const QString& name, qint64 bytes)
    {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(bytes, 'x')), bytes);
    }
    // The header's menu as a right click on it through the server opens it (the header found anew
    // when a listing that came in built it again).
    QMenu* openHeaderMenu(FinderDrawerViewWidget* view, const QString& column)
    {
        const auto header = [&]() -> QWidget* {
            FinderDrawerTableView* list = view->entryList(column);
            const auto name = QStringLiteral("finderDrawerColumnHeader");
            return list ? list->parentWidget()->findChild<QWidget*>(name) : nullptr;
        };
        return anew(header, [&](QWidget* target) { return rightClickMenu(target, QPoint(40, target->height() / 2)); });
    }
    static QAction* actionTitled(QMenu* menu, const QString& title) { return menuAction(menu, title); }
    // The table's rows, section titles marked.
    static QStringList rows(FinderDrawerTableView* list)
    {
        QStringList out;
        for (const FinderDrawerFileListRow& row : list ? list->rows() : QList<FinderDrawerFileListRow>())
            out.append(row.isGroup() ? QStringLiteral("# ") + row.title : row.item.name);
        return out;
    }
};

TEST_F(FinderDrawerSortOnX11, TheHeaderMenuSortsTheHomeColumnBySizeAndMakesANewFile)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_NE(view->entryList(homeName), nullptr);
    EXPECT_EQ(rows(view->entryList(homeName)), QStringList({"Projects", "big.bin", "small.txt"})) << "no sort mode: no titles";

    QMenu* menu = openHeaderMenu(view, homeName);
    ASSERT_NE(menu, nullptr);
    QAction* sort = actionTitled(menu, QStringLiteral("Sort"));
    ASSERT_TRUE(sort && sort->menu());
    ASSERT_NE(actionTitled(sort->menu(), QStringLiteral("Size")), nullptr);
    ASSERT_TRUE(chooseInSubmenu(menu, QStringLiteral("Sort"), QStringLiteral("Size")));
    const QStringList bySize{"# 1 MB - 10 MB", "big.bin",        "# Less Than 100 KB",
                             "small.txt",      "# Unknown Size", "Projects"};
    EXPECT_TRUE(stepUntil([&] { return rows(view->entryList(homeName)) == bySize; }))
        << rows(view->entryList(homeName)).join(u", ").toStdString();

    menu = openHeaderMenu(view, homeName);
    ASSERT_NE(menu, nullptr);
    QAction* newItem = actionTitled(menu, QStringLiteral("New in This Folder"));
    ASSERT_TRUE(newItem && newItem->menu());
    ASSERT_NE(actionTitled(newItem->menu(), QStringLiteral("New TXT File")), nullptr);
    ASSERT_TRUE(chooseInSubmenu(menu, QStringLiteral("New in This Folder"), QStringLiteral("New TXT File")));
    const QString created = home.filePath(QString::fromUtf8("未命名.txt"));
    // A generous bound for a busy machine; the file is made off the main thread.
    constexpr int kCreationTimeoutMs = 30000;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        settle();
        return QFileInfo::exists(created);
    }, kCreationTimeoutMs));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        settle();
        return view->entryNames(homeName).contains(QFileInfo(created).fileName());
    }, kCreationTimeoutMs));
    EXPECT_TRUE(view->entryNames(homeName).contains(QFileInfo(created).fileName())) << "the folder is listed again";
}

// A stack of the home folder on the simulated desktop's Dock, arranged by date modified, sorts the
// home column that way from the drawer's first show.
TEST_F(FinderDrawerSortOnX11, ADockStackOfTheHomeFolderSortsItsColumnByDateModified)
{
    const platform::Platform previous = platform::Platform::shared();
    platform::Platform::installShared(platform);
    auto* dock = dynamic_cast<platform::SimulatedDockPreferences*>(platform.dockPreferences.get());
    ASSERT_NE(dock, nullptr);
    const QString stack = QStringLiteral(R"({"persistent-others": [{"tile-data": {"file-data": {"_CFURLString": "%1"},
                                                                   "arrangement": 3}}]})")
                              .arg(QUrl::fromLocalFile(home.path() + u'/').toString());
    dock->setPreferencesJson(stack.toUtf8());
    // The drawer's day titles count from its clock's today: the files were written now.
    scheduler.manualClock().setWallTime(QDateTime::currentDateTime());

    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr) << "the click on the unfold button unfolded the drawer";
    const QString homeName = QFileInfo(home.path()).fileName();
    const QStringList shown = rows(view->entryList(homeName));
    platform::Platform::installShared(previous);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("# Today")) << shown.join(u", ").toStdString();
    EXPECT_EQ(shown.size(), 4) << "one title, three items";
}

} // namespace
} // namespace quaymark
