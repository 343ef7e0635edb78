// Desktop entries: parsing, Exec field codes and which entry a window belongs to.
#include "X11/X11DesktopEntries.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace quaymark::platform {
namespace {

X11DesktopEntry entryFrom(const QString& id, const QByteArray& text, const QStringList& locales = {})
{
    auto parsed = x11_desktop_entries::parse(id, QStringLiteral("/apps/") + id, text, locales);
    return parsed.value_or(X11DesktopEntry{});
}

TEST(X11DesktopEntriesTest, ParsesTheMainGroupOnlyAndSkipsHiddenOrNonApplications)
{
    const auto editor = x11_desktop_entries::parse(
        QStringLiteral("editor.desktop"), QStringLiteral("/a/editor.desktop"),
        "# comment\n[Desktop Entry]\nType=Application\nName=Editor\nName[zh_CN]=编辑器\nName[de]=Bearbeiter\n"
        "Icon=accessories-text-editor\nExec=editor %U\nNoDisplay=true\n[Desktop Action New]\nName=New Window\nExec=editor --new\n",
        {QStringLiteral("zh_CN"), QStringLiteral("zh")});
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, QStringLiteral("编辑器"));
    EXPECT_EQ(editor->exec, QStringLiteral("editor %U"));
    EXPECT_EQ(editor->icon, QStringLiteral("accessories-text-editor"));
    EXPECT_TRUE(editor->noDisplay);

    EXPECT_FALSE(x11_desktop_entries::parse(QStringLiteral("h.desktop"), {}, "[Desktop Entry]\nType=Application\nName=H\nHidden=true\n", {}));
    EXPECT_FALSE(x11_desktop_entries::parse(QStringLiteral("l.desktop"), {}, "[Desktop Entry]\nType=Link\nName=L\nURL=x\n", {}));
    EXPECT_FALSE(x11_desktop_entries::parse(QStringLiteral("n.desktop"), {}, "[Other Group]\nType=Application\nName=N\n", {}));
}

TEST(X11DesktopEntriesTest, LocalisedNamesFallFromTheMostSpecificLocale)
{
    const QByteArray text = "[Desktop Entry]\nType=Application\nName=Clock\nName[sr@latin]=Sat\nName[pt]=Relógio\nName[pt_BR]=Relógio BR\n";
    struct Case {
        const char* locale;
        QString expected;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", QStringLiteral("Relógio BR")},
        {"pt_PT.UTF-8", QStringLiteral("Relógio")},
        {"sr_RS@latin", QStringLiteral("Sat")},
        {"C", QStringLiteral("Clock")},
        {"fr_FR", QStringLiteral("Clock")},
    };
    for (const Case& c : cases) {
        const QStringList locales = x11_desktop_entries::localeCandidates(QString::fromLatin1(c.locale));
        EXPECT_EQ(entryFrom(QStringLiteral("c.desktop"), text, locales).name, c.expected) << c.locale;
    }
}

TEST(X11DesktopEntriesTest, ExecFieldCodesExpandToArgumentsWithoutAShell)
{
    struct Case {
        QByteArray exec;
        QStringList files;
        std::optional<QStringList> expected;
    };
    const QString path = QStringLiteral("/apps/t.desktop");
    const Case cases[] = {
        {"viewer %f", {QStringLiteral("file:///tmp/a b.png")}, QStringList{"viewer", "/tmp/a b.png"}},
        {"viewer %f", {}, QStringList{"viewer"}},
        {"viewer %F", {"/x", "/y"}, QStringList{"viewer", "/x", "/y"}},
        {"browser %U", {"https://a.example/?q=1", "file:///z"}, QStringList{"browser", "https://a.example/?q=1", "file:///z"}},
        {"browser --url=%u", {"https://a.example/"}, QStringList{"browser", "--url=https://a.example/"}},
        {"app %i %c %k", {}, QStringList{"app", "--icon", "app-icon", "My App", path}},
        {"printf 100%%", {}, QStringList{"printf", "100%"}},
        {"\"/opt/my app/run\" \"quoted \\\"arg\\\"\" \"\\$HOME\" %d %m", {}, QStringList{"/opt/my app/run", "quoted \"arg\"", "$HOME"}},
        {"sh -c \"rm -rf /; echo %f\"", {"x"}, QStringList{"sh", "-c", "rm -rf /; echo %f"}},
        // A code outside quotes expands though the argument has a quoted part; inside it does not.
        {"viewer \"\"\"\"%f", {"/tmp/a"}, QStringList{"viewer", "/tmp/a"}},
        {"viewer \"--in=\"%f \"%f\"", {"/tmp/a"}, QStringList{"viewer", "--in=/tmp/a", "%f"}},
        {"viewer \"\" %f", {}, QStringList{"viewer", ""}},
        {"two  spaces\t tab", {}, QStringList{"two", "spaces", "tab"}},
        {"\"unterminated", {}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        X11DesktopEntry entry;
        entry.name = QStringLiteral("My App");
        entry.icon = QStringLiteral("app-icon");
        entry.path = path;
        entry.exec = QString::fromUtf8(c.exec);
        EXPECT_EQ(x11_desktop_entries::expandExec(entry, c.files), c.expected) << c.exec.constData();
    }
}

TEST(X11DesktopEntriesTest, ValueEscapesAreUndoneBeforeExecQuoting)
{
    // The file's "\\\\" is "\\" in the value and "\" in the argument.
    const X11DesktopEntry entry =
        entryFrom(QStringLiteral("e.desktop"), "[Desktop Entry]\nType=Application\nName=E\nExec=run \"a\\\\\\\\b\"\\sc\n");
    EXPECT_EQ(x11_desktop_entries::expandExec(entry, {}), (QStringList{"run", "a\\b", "c"}));
}

TEST(X11DesktopEntriesTest, FileIdsJoinSubfoldersWithDashes)
{
    EXPECT_EQ(x11_desktop_entries::fileId(QStringLiteral("kde/konsole.desktop")), QStringLiteral("kde-konsole.desktop"));
    EXPECT_EQ(x11_desktop_entries::fileId(QStringLiteral("org.example.A.desktop")), QStringLiteral("org.example.A.desktop"));
}

TEST(X11DesktopEntriesTest, WindowsMatchInTheOrderIdThenWmClassThenExecutableThenClass)
{
    auto make = [](const char* id, const char* name, const char* exec, const char* wmClass = "", const char* tryExec = "") {
        X11DesktopEntry entry;
        entry.id = QString::fromLatin1(id);
        entry.path = QStringLiteral("/apps/") + entry.id;
        entry.name = QString::fromLatin1(name);
        entry.exec = QString::fromLatin1(exec);
        entry.startupWMClass = QString::fromLatin1(wmClass);
        entry.tryExec = QString::fromLatin1(tryExec);
        return entry;
    };
    const X11DesktopEntryIndex index({
        make("org.example.Notes.desktop", "Notes", "flatpak run org.example.Notes"),
        make("editor.desktop", "Editor", "env LANG=C /usr/bin/editor-bin %F", "EditorMain"),
        make("term.desktop", "Term", "terminal-wrapper", "", "/usr/bin/xterm"),
        make("firefox_firefox.desktop", "Snap Browser", "/snap/bin/firefox %u"),
        make("gimp.desktop", "Image Editor", "gimp-2.10 %U"),
        make("decoy.desktop", "Decoy", "editor-bin", "Decoy"),
    });
    struct Case {
        const char* what;
        X11WindowIdentity window;
        const char* expected; // id, or "" for none
    };
    const Case cases[] = {
        {"gtk application id", {"org.example.Notes", "notes", "Notes", "/app/bin/notes"}, "org.example.Notes.desktop"},
        {"kde desktop file with suffix", {"gimp.desktop", "x", "X", ""}, "gimp.desktop"},
        {"StartupWMClass before executable", {"", "editor-bin", "EditorMain", "/usr/bin/editor-bin"}, "editor.desktop"},
        {"executable past env", {"", "ed", "Ed", "/usr/bin/editor-bin"}, "editor.desktop"},
        {"TryExec", {"", "xterm", "XTerm", "/usr/bin/xterm"}, "term.desktop"},
        {"flatpak id from class", {"", "org.example.notes", "org.example.Notes", ""}, "org.example.Notes.desktop"},
        {"last part of reverse domain", {"", "notes", "Notes", ""}, "org.example.Notes.desktop"},
        {"snap id", {"", "Navigator", "firefox", "/snap/firefox/123/usr/lib/firefox/firefox"}, "firefox_firefox.desktop"},
        {"class case-insensitive", {"", "gimp", "Gimp", "/usr/bin/gimp-other"}, "gimp.desktop"},
        {"unknown hint falls through", {"com.unknown.App", "gimp", "Gimp", ""}, "gimp.desktop"},
        {"nothing matches", {"", "xclock", "XClock", "/usr/bin/xclock"}, ""},
    };
    for (const Case& c : cases) {
        const X11DesktopEntry* found = index.match(c.window);
        EXPECT_EQ(found ? found->id : QString(), QString::fromLatin1(c.expected)) << c.what;
    }
}

// Packages ship helper entries that run the main program with arguments (a file manager's bulk
// renamer, a player's disc entry), often before the main entry in the folder's order: the window's
// class names the main entry, and the program alone names the entry that adds nothing to it.
TEST(X11DesktopEntriesTest, TwoEntriesRunningOneProgramNameTheWindowByItsClassThenByTheLeanerEntry)
{
    auto make = [](const char* id, const char* name, const char* exec, const char* wmClass = "") {
        X11DesktopEntry entry;
        entry.id = QString::fromLatin1(id);
        entry.path = QStringLiteral("/apps/") + entry.id;
        entry.name = QString::fromLatin1(name);
        entry.exec = QString::fromLatin1(exec);
        entry.startupWMClass = QString::fromLatin1(wmClass);
        return entry;
    };
    const X11DesktopEntryIndex index({
        make("thunar-bulk-rename.desktop", "Bulk Rename", "thunar --bulk-rename %F"),
        make("thunar-settings.desktop", "File Manager Settings", "thunar-settings"),
        make("thunar.desktop", "Thunar File Manager", "thunar %F"),
        make("vlc-bluray.desktop", "VLC media player (Blu-ray)", "/usr/bin/vlc bluray://"),
        make("vlc-opts.desktop", "VLC (options)", "/usr/bin/vlc --started-from-file %U"),
        make("vlc.desktop", "VLC media player", "/usr/bin/vlc %U"),
        make("player-disc.desktop", "Player Disc", "player dvd://"),
        make("player-open.desktop", "Player Open", "player --open"),
        make("org.example.Viewer.desktop", "Viewer", "viewer %U"),
        make("viewer-slides.desktop", "Slides", "viewer --slides", "ViewerSlides"),
    });
    struct Case {
        const char* what;
        X11WindowIdentity window;
        const char* expected;
    };
    const Case cases[] = {
        {"class before program", {"", "thunar", "Thunar", "/usr/bin/thunar"}, "thunar.desktop"},
        {"class before program, another package", {"", "vlc", "vlc", "/usr/bin/vlc"}, "vlc.desktop"},
        {"application id's last part against the ids", {"org.xfce.thunar", "", "", "/usr/bin/thunar"}, "thunar.desktop"},
        {"wayland app id, passed as id and class", {"thunar", "thunar", "thunar", ""}, "thunar.desktop"},
        {"StartupWMClass before the ids", {"", "viewer", "ViewerSlides", "/usr/bin/viewer"}, "viewer-slides.desktop"},
        {"class against a reverse domain id", {"", "viewer", "Viewer", "/usr/bin/viewer"}, "org.example.Viewer.desktop"},
        {"class case aside", {"", "VLC", "VLC", ""}, "vlc.desktop"},
        {"program alone: field codes alone win", {"", "x", "X", "/usr/bin/vlc"}, "vlc.desktop"},
        {"program alone: options before a URL", {"", "x", "X", "/usr/bin/player"}, "player-open.desktop"},
        {"program alone: options lose to none", {"", "x", "X", "/usr/bin/thunar"}, "thunar.desktop"},
    };
    for (const Case& c : cases) {
        const X11DesktopEntry* found = index.match(c.window);
        EXPECT_EQ(found ? found->id : QString(), QString::fromLatin1(c.expected)) << c.what;
    }
    // The same entries in the other order name the same windows.
    QList<X11DesktopEntry> reversed(index.entries().begin(), index.entries().end());
    std::reverse(reversed.begin(), reversed.end());
    const X11DesktopEntryIndex backwards(reversed);
    for (const Case& c : cases) {
        const X11DesktopEntry* found = backwards.match(c.window);
        EXPECT_EQ(found ? found->id : QString(), QString::fromLatin1(c.expected)) << c.what << " (reversed)";
    }
}

TEST(X11DesktopEntriesTest, ExecArgumentsRankFieldCodesThenOptionsThenTargets)
{
    const struct {
        const char* exec;
        int rank;
    } cases[] = {
        {"vlc", 0},          {"vlc %U", 0},          {"env A=b vlc %f", 0},   {"\"/opt/my app/run\" %F", 0},
        {"vlc --fast", 1},   {"vlc --fast %U", 1},   {"vlc bluray://", 2},    {"vlc --x file.iso", 2},
        {"thunar --bulk-rename %F", 1}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(x11_desktop_entries::execArgumentsRank(QString::fromLatin1(c.exec)), c.rank) << c.exec;
}

TEST(X11DesktopEntriesTest, EarlierDataFoldersWinAndTheirHiddenEntriesMaskLaterOnes)
{
    QTemporaryDir home;
    QTemporaryDir system;
    ASSERT_TRUE(home.isValid() && system.isValid());
    auto write = [](const QString& folder, const QString& relative, const QByteArray& text) {
        const QString path = folder + QStringLiteral("/applications/") + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(home.path(), QStringLiteral("a.desktop"), "[Desktop Entry]\nType=Application\nName=Mine\nExec=a\n");
    write(system.path(), QStringLiteral("a.desktop"), "[Desktop Entry]\nType=Application\nName=System\nExec=a\n");
    write(home.path(), QStringLiteral("b.desktop"), "[Desktop Entry]\nType=Application\nName=B\nHidden=true\n");
    write(system.path(), QStringLiteral("b.desktop"), "[Desktop Entry]\nType=Application\nName=B\nExec=b\n");
    write(system.path(), QStringLiteral("vendor/c.desktop"), "[Desktop Entry]\nType=Application\nName=C\nExec=c\n");
    const auto index = X11DesktopEntryIndex::fromFolders({home.path(), system.path()}, {});
    ASSERT_TRUE(index.entry(QStringLiteral("a.desktop")));
    EXPECT_EQ(index.entry(QStringLiteral("a.desktop"))->name, QStringLiteral("Mine"));
    EXPECT_EQ(index.entry(QStringLiteral("b.desktop")), nullptr);
    ASSERT_TRUE(index.entry(QStringLiteral("vendor-c.desktop")));
    EXPECT_EQ(index.entries().size(), 2);
}

// The entry and file size bounds hold at their value and leave out what is past them.
TEST(X11DesktopEntriesTest, BoundsHoldAtTheirValueAndOnePast)
{
    const auto entries = [](int count) {
        QList<X11DesktopEntry> list;
        for (int i = 0; i < count; ++i)
            list.append({QStringLiteral("e%1.desktop").arg(i), {}, QStringLiteral("E%1").arg(i), {}, QStringLiteral("e"), {}, {}, false});
        return list;
    };
    for (const int extra : {0, 1}) {
        const X11DesktopEntryIndex index(entries(X11DesktopEntryIndex::maximumEntries + extra));
        EXPECT_EQ(index.entries().size(), X11DesktopEntryIndex::maximumEntries) << "extra " << extra;
        EXPECT_EQ(index.entry(QStringLiteral("e%1.desktop").arg(X11DesktopEntryIndex::maximumEntries)), nullptr);
    }

    QTemporaryDir data;
    ASSERT_TRUE(data.isValid() && QDir(data.path()).mkpath(QStringLiteral("applications")));
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Big\nExec=big\n";
    for (const qint64 extra : {0, 1}) {
        const QString id = QStringLiteral("big%1.desktop").arg(extra);
        QFile file(data.path() + QStringLiteral("/applications/") + id);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The entry padded to the bound (plus extra) with a comment line.
        const qint64 padding = X11DesktopEntryIndex::maximumEntryFileBytes + extra - entry.size() - 2;
        ASSERT_EQ(file.write(entry + "#" + QByteArray(padding, 'x') + "\n"), X11DesktopEntryIndex::maximumEntryFileBytes + extra);
    }
    const auto index = X11DesktopEntryIndex::fromFolders({data.path()}, {});
    EXPECT_NE(index.entry(QStringLiteral("big0.desktop")), nullptr) << "a file of the largest size is read";
    EXPECT_EQ(index.entry(QStringLiteral("big1.desktop")), nullptr) << "one byte more is no entry";
}

// A Terminal=true entry runs in the user's terminal, the command one argument each, and Path is
// the folder it runs in; xdg-terminal-exec wins over x-terminal-emulator, which wins over the
// terminal entries of the desktop.
TEST(X11DesktopEntriesTest, TerminalEntriesRunInTheUsersTerminalAndPathIsTheirFolder)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const auto program = [&](const QString& name) {
        QFile file(bin.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return bin.filePath(name);
    };
    const QString myterm = program(QStringLiteral("myterm"));
    const X11DesktopEntryIndex terminals({
        entryFrom(QStringLiteral("viewer.desktop"), "[Desktop Entry]\nType=Application\nName=V\nExec=viewer\nCategories=Graphics;\n"),
        entryFrom(QStringLiteral("myterm.desktop"),
                  "[Desktop Entry]\nType=Application\nName=T\nExec=myterm --class \"My Term\"\nCategories=System;TerminalEmulator;\n"),
    });
    EXPECT_EQ(x11_desktop_entries::terminalCommand(X11DesktopEntryIndex(), {bin.path()}), QStringList());
    EXPECT_EQ(x11_desktop_entries::terminalCommand(terminals, {bin.path()}),
              (QStringList{myterm, QStringLiteral("--class"), QStringLiteral("My Term"), QStringLiteral("-e")}));
    const QString emulator = program(QStringLiteral("x-terminal-emulator"));
    EXPECT_EQ(x11_desktop_entries::terminalCommand(terminals, {bin.path()}), (QStringList{emulator, QStringLiteral("-e")}));
    const QString opener = program(QStringLiteral("xdg-terminal-exec"));
    EXPECT_EQ(x11_desktop_entries::terminalCommand(terminals, {bin.path()}), QStringList{opener});

    const X11DesktopEntry vim = entryFrom(QStringLiteral("vim.desktop"),
                                          "[Desktop Entry]\nType=Application\nName=Vim\nExec=vim -- %F\nTerminal=true\nPath=" + bin.path().toUtf8() + "\n");
    EXPECT_TRUE(vim.terminal);
    const QStringList terminal{emulator, QStringLiteral("-e")};
    const auto request = x11_desktop_entries::launchRequest(vim, {QStringLiteral("/tmp/a b.txt")}, terminal);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->program, emulator);
    EXPECT_EQ(request->arguments, (QStringList{QStringLiteral("-e"), QStringLiteral("vim"), QStringLiteral("--"), QStringLiteral("/tmp/a b.txt")}));
    EXPECT_EQ(request->workingDirectory, bin.path());
    EXPECT_FALSE(x11_desktop_entries::launchRequest(vim, {}, {})) << "no terminal: nothing runs without one";

    // An entry of no terminal runs itself, in the caller's folder where its Path is no folder.
    const X11DesktopEntry plain = entryFrom(QStringLiteral("p.desktop"),
                                            "[Desktop Entry]\nType=Application\nName=P\nExec=plain %u\nPath=/no/such/folder\n");
    const auto direct = x11_desktop_entries::launchRequest(plain, {QStringLiteral("x:y")}, terminal);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->program, QStringLiteral("plain"));
    EXPECT_EQ(direct->arguments, QStringList{QStringLiteral("x:y")});
    EXPECT_TRUE(direct->workingDirectory.isEmpty());
}

} // namespace
} // namespace quaymark::platform
