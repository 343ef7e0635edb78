// What the desktop-entry parser reads for the application catalogue: lists, localised search
// fields, the desktops an entry is for and whether its TryExec program is present.
#include "X11/X11DesktopEntries.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace quaymark::platform {
namespace {

TEST(X11DesktopEntryCatalogueFields, ReadsListsAndLocalisedSearchFieldsBesideTheUntranslatedName)
{
    const auto entry = x11_desktop_entries::parse(
        QStringLiteral("calc.desktop"), QStringLiteral("/a/calc.desktop"),
        "[Desktop Entry]\nType=Application\nName=Calculator\nName[zh_CN]=计算器\nGenericName=Calculator App\n"
        "GenericName[zh]=计算工具\nKeywords=math;sum\\;total;;\nKeywords[zh_CN]=数学;\nCategories=Utility;Calculator;\n"
        "OnlyShowIn=GNOME;Unity;\nNotShowIn=KDE;\n",
        {QStringLiteral("zh_CN"), QStringLiteral("zh")});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("计算器"));
    EXPECT_EQ(entry->untranslatedName, QStringLiteral("Calculator"));
    EXPECT_EQ(entry->genericName, QStringLiteral("计算工具"));
    EXPECT_EQ(entry->keywords, QStringList{QStringLiteral("数学")});
    EXPECT_EQ(entry->categories, (QStringList{QStringLiteral("Utility"), QStringLiteral("Calculator")}));
    EXPECT_EQ(entry->onlyShowIn, (QStringList{QStringLiteral("GNOME"), QStringLiteral("Unity")}));
    EXPECT_EQ(entry->notShowIn, QStringList{QStringLiteral("KDE")});

    const auto english = x11_desktop_entries::parse(QStringLiteral("calc.desktop"), {},
                                                    "[Desktop Entry]\nType=Application\nName=C\nKeywords=math;sum\\;total;;\n", {});
    ASSERT_TRUE(english);
    EXPECT_EQ(english->keywords, (QStringList{QStringLiteral("math"), QStringLiteral("sum;total")}));
}

TEST(X11DesktopEntryCatalogueFields, AnEntryIsShownOnlyWhereItsDesktopListsAllowIt)
{
    struct Case {
        QStringList onlyShowIn, notShowIn, current;
        bool shown;
    };
    const QString gnome = QStringLiteral("GNOME"), kde = QStringLiteral("KDE"), xfce = QStringLiteral("XFCE");
    const Case cases[] = {
        {{}, {}, {}, true},
        {{gnome}, {}, {gnome}, true},
        {{gnome}, {}, {QStringLiteral("ubuntu"), gnome}, true},
        {{gnome}, {}, {kde}, false},
        {{gnome}, {}, {}, false},
        {{}, {kde}, {kde}, false},
        {{}, {kde}, {xfce}, true},
        {{gnome, kde}, {kde}, {kde}, false},
    };
    for (const Case& c : cases) {
        X11DesktopEntry entry;
        entry.onlyShowIn = c.onlyShowIn;
        entry.notShowIn = c.notShowIn;
        EXPECT_EQ(x11_desktop_entries::isShownIn(entry, c.current), c.shown)
            << qPrintable(c.onlyShowIn.join(u',')) << " / " << qPrintable(c.notShowIn.join(u',')) << " on "
            << qPrintable(c.current.join(u':'));
    }
}

TEST(X11DesktopEntryCatalogueFields, TryExecMustNameAnExecutableFileByPathOrOnTheSearchFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("tool"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    for (const QString& path : {tool, plain}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner));
    const QStringList folders{dir.filePath(QStringLiteral("missing")), dir.path()};
    struct Case {
        QString tryExec;
        bool present;
    };
    const Case cases[] = {
        {QString(), true},
        {QStringLiteral("tool"), true},
        {tool, true},
        {QStringLiteral("plain"), false}, // not executable
        {plain, false},
        {QStringLiteral("absent"), false},
        {dir.filePath(QStringLiteral("absent")), false},
        {QStringLiteral("sub/tool"), false}, // a relative path is no program name
    };
    for (const Case& c : cases)
        EXPECT_EQ(x11_desktop_entries::tryExecIsPresent(c.tryExec, folders), c.present) << qPrintable(c.tryExec);
    EXPECT_FALSE(x11_desktop_entries::tryExecIsPresent(QStringLiteral("tool"), {}));
}

TEST(X11DesktopEntryCatalogueFields, TheExecProgramIsTheFileNamePastEnv)
{
    EXPECT_EQ(x11_desktop_entries::execProgram(QStringLiteral("/usr/bin/gnome-calculator %U")), QStringLiteral("gnome-calculator"));
    EXPECT_EQ(x11_desktop_entries::execProgram(QStringLiteral("env LANG=C A=b \"/opt/My App/run\" --x")), QStringLiteral("run"));
    EXPECT_EQ(x11_desktop_entries::execProgram(QStringLiteral("\"broken")), QString());
}

// Lines without quotes are split in place: the same program as the quoted split finds.
TEST(X11DesktopEntryCatalogueFields, TheExecProgramOfALineWithoutQuotesIsTheSameAsTheSplitsProgram)
{
    struct Case {
        const char* exec;
        const char* program;
    };
    const Case cases[] = {
        {"gimp-2.10 %U", "gimp-2.10"},
        {" \t/usr/bin/app\t--x ", "app"},
        {"env FOO=1 BAR=2 /usr/bin/tool %f", "tool"},
        {"/usr/bin/env A=1 tool", "tool"},
        {"env prog A=1", "prog"},
        {"env", ""},
        {"env A=1 B=2", ""},
        {"envy --x", "envy"},
        {"/opt/app/ --x", ""},
        {"a\\ b", "a\\"},
        {"", ""},
        {" \t ", ""},
        {"\"/opt/My App/run\" --x", "run"},
        {"env A=\"1 2\" /bin/sh", "sh"},
    };
    for (const Case& c : cases) {
        const QString exec = QString::fromUtf8(c.exec);
        EXPECT_EQ(x11_desktop_entries::execProgram(exec), QString::fromUtf8(c.program)) << c.exec;
        const QStringList command = x11_desktop_entries::execCommand(exec);
        EXPECT_EQ(x11_desktop_entries::execProgram(exec), command.isEmpty() ? QString() : command.first().section(u'/', -1)) << c.exec;
    }
}

} // namespace
} // namespace quaymark::platform
