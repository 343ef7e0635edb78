// The simulated file manager's Trash window: the reveal script selects an item, the selection and
// existence scripts answer about it, Put Back is on only for a selected Trash item and moves it
// back through the freedesktop Trash.
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Simulated/FileManager/SimulatedFinder.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quaymark::platform {
namespace {

using namespace std::chrono_literals;

// A path as a script string's content: "\" doubled, then '"' escaped.
QString trashWindowScriptString(QString path)
{
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    path.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return path;
}

QString trashWindowRevealScript(const QString& path)
{
    return QStringLiteral("tell application \"Finder\"\n    set targetItem to (POSIX file \"%1\") as alias\n    activate\n"
                          "    reveal targetItem\n    return false\nend tell")
        .arg(trashWindowScriptString(path));
}

QString trashWindowSelectionScript(const QString& path)
{
    return QStringLiteral("tell application \"Finder\"\n    set picked to (selection as list)\n"
                          "    if (count of picked) is not 1 then return false\n"
                          "    return (POSIX path of ((item 1 of picked) as alias)) is (POSIX path of ((POSIX file \"%1\") as alias))\n"
                          "end tell")
        .arg(trashWindowScriptString(path));
}

QString trashWindowExistsScript(const QString& path)
{
    return QStringLiteral("tell application \"Finder\" to return exists (POSIX file \"%1\")").arg(trashWindowScriptString(path));
}

class SimulatedFinderTrashWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        FreedesktopTrash::Locations locations;
        locations.homeTrash = root.filePath(QStringLiteral("Trash"));
        locations.uid = ::getuid();
        locations.mountTable = root.filePath(QStringLiteral("no-mounts"));
        recycler = std::make_shared<FreedesktopTrash>(locations);
        finder.setRecycler(recycler);
        finder.setPutBackObserver([this](bool available) { putBackStates.append(available); });
        QDir().mkpath(root.filePath(QStringLiteral("docs")));
        original = root.filePath(QStringLiteral("docs/minutes \"final\" \\ copy.txt"));
        QFile file(original);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        ASSERT_EQ(recycler->recycle({original}).trashed.size(), 1);
        ASSERT_TRUE(QFileInfo::exists(trashed()));
    }
    QString trashFiles() const { return root.filePath(QStringLiteral("Trash/files")); }
    QString trashed() const { return trashFiles() + QStringLiteral("/minutes \"final\" \\ copy.txt"); }
    QByteArray answer(const QString& script) { return finder.run(QStringLiteral("AppleScript"), script, 2s).standardOutput.trimmed(); }

    QTemporaryDir root;
    std::shared_ptr<FreedesktopTrash> recycler;
    SimulatedFinder finder{[this] { return QStringList{trashFiles()}; }, nullptr};
    QString original;
    QList<bool> putBackStates;
};

TEST_F(SimulatedFinderTrashWindowTest, RevealingATrashItemSelectsItAndPutBackMovesItHome)
{
    EXPECT_FALSE(finder.putBackSelection()) << "nothing selected";
    EXPECT_EQ(answer(trashWindowSelectionScript(trashed())), "false");
    EXPECT_EQ(answer(trashWindowRevealScript(trashed())), "true");
    EXPECT_EQ(finder.selection(), trashed()) << "the quoted name arrived intact";
    EXPECT_EQ(putBackStates, QList<bool>{true});
    EXPECT_EQ(answer(trashWindowSelectionScript(trashed())), "true");
    EXPECT_EQ(answer(trashWindowExistsScript(trashed())), "true");

    EXPECT_TRUE(finder.putBackSelection());
    EXPECT_TRUE(QFileInfo::exists(original));
    EXPECT_EQ(answer(trashWindowExistsScript(trashed())), "false");
    EXPECT_EQ(finder.selection(), std::nullopt);
    EXPECT_EQ(putBackStates, (QList<bool>{true, false}));
    EXPECT_FALSE(finder.putBackSelection()) << "a second press has nothing to move";
}

TEST_F(SimulatedFinderTrashWindowTest, AnItemOutsideTheTrashIsSelectedWithoutPutBackAndAMissingOneIsNotFound)
{
    const QString elsewhere = root.filePath(QStringLiteral("docs"));
    EXPECT_EQ(answer(trashWindowRevealScript(elsewhere)), "true");
    EXPECT_EQ(putBackStates, QList<bool>{false});
    EXPECT_FALSE(finder.putBackSelection());
    EXPECT_TRUE(QFileInfo::exists(trashed()));

    const FileManagerScriptRun missing = finder.run(QStringLiteral("AppleScript"), trashWindowRevealScript(root.filePath(QStringLiteral("gone.txt"))), 2s);
    EXPECT_TRUE(missing.finished);
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_TRUE(missing.standardError.contains("(-43)"));
    EXPECT_EQ(finder.selection(), elsewhere) << "the selection stays";
    EXPECT_EQ(answer(trashWindowExistsScript(root.filePath(QStringLiteral("gone.txt")))), "false");
}

TEST_F(SimulatedFinderTrashWindowTest, ItsTitleTablesNameThePutBackCommand)
{
    bool english = false;
    for (const auto& [language, table] : finder.commandTitleTables())
        english = english || (language == QLatin1String("en") && table.value(QStringLiteral("N153.1")) == QLatin1String("Put Back"));
    EXPECT_TRUE(english);
}

} // namespace
} // namespace quaymark::platform
