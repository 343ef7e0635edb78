// The session files of the user's browsers found in a home folder laid out as the browsers lay it
// out, with the fixtures Debian's chromium and firefox-esr wrote.
#include "Services/Browsers/Sessions/BrowserSessionFiles.hpp"
#include "Models/Browsers/DesktopEntryBrowsers.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

#include <lz4.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;

namespace session_files_test {

class BrowserSessionFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QByteArray path(const QString& relative) const { return QFile::encodeName(home.filePath(relative)); }
    void copyFixture(const char* name, const QString& to)
    {
        QDir().mkpath(QFileInfo(home.filePath(to)).path());
        QFile::remove(home.filePath(to));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/") + QLatin1String(name), home.filePath(to)));
    }
    void write(const QString& to, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(home.filePath(to)).path());
        QFile file(home.filePath(to));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void link(const QByteArray& target, const QString& at)
    {
        ASSERT_EQ(::symlink(target.constData(), path(at).constData()), 0);
    }
    BrowserSessionFiles files() const { return BrowserSessionFiles({path(QString()), path(QStringLiteral(".config"))}); }

    QTemporaryDir home;
};

QStringList urls(const QList<BrowserSessionWindow>& windows)
{
    QStringList list;
    for (const auto& window : windows)
        for (const auto& tab : window.tabs)
            list << tab.url.section(u'/', -1);
    return list;
}

TEST_F(BrowserSessionFilesTest, ReadsEachBrowsersFilesFromItsOwnFolders)
{
    write(".mozilla/firefox/profiles.ini",
          "[Install4F96D1932A9F858E]\nDefault=abc.default-esr\n\n[Profile0]\nName=default-esr\nIsRelative=1\nPath=abc.default-esr\n");
    copyFixture("firefox-recovery.jsonlz4", ".mozilla/firefox/abc.default-esr/sessionstore-backups/recovery.jsonlz4");
    // An older session file beside the one the browser appends to.
    copyFixture("chromium-Session", ".config/chromium/Default/Sessions/Session_13443013465668299");
    write(".config/chromium/Default/Sessions/Session_13443013400000000", "SNSS\1\0\0\0");
    write(".config/chromium/Default/Sessions/Tabs_13443013465668299", "SNSS\1\0\0\0");

    auto reader = files();
    EXPECT_EQ(urls(reader.windows(4242, QStringLiteral("firefox-esr"))),
              (QStringList{"alpha.html", "delta.html", "beta.html", "gamma.html"}));
    EXPECT_EQ(urls(reader.windows(4242, QStringLiteral("chromium"))),
              (QStringList{"alpha.html", "beta.html", "gamma.html", "alpha.html?second"}));
    // Another browser's folders are not its own; a program that is no browser has none.
    EXPECT_TRUE(reader.windows(4242, QStringLiteral("google-chrome")).isEmpty());
    EXPECT_TRUE(reader.windows(4242, QStringLiteral("org.gnome.TextEditor")).isEmpty());
    EXPECT_TRUE(reader.windows(4242, std::nullopt).isEmpty());
}

// Where each browser keeps its profiles on Linux: its own package's folder, under the home or
// the configuration home, and those of its Flatpak and Snap. Firefox ESR's first row is the
// layout firefox-esr made in a fresh home (its "profiles.ini" as it wrote it).
TEST_F(BrowserSessionFilesTest, FindsEachBrowsersProfilesWhereThatBrowserKeepsThem)
{
    struct Case {
        const char* identifier;
        const char* folder; // relative to the home
    };
    const Case cases[] = {
        {"firefox-esr", ".config/mozilla/firefox"},
        {"firefox-esr", ".mozilla/firefox"},
        {"firefox", ".config/mozilla/firefox"},
        {"firefox", ".mozilla/firefox"},
        {"firefox", ".var/app/org.mozilla.firefox/.mozilla/firefox"},
        {"firefox", ".var/app/org.mozilla.firefox/config/mozilla/firefox"},
        {"firefox", "snap/firefox/common/.mozilla/firefox"},
        {"chromium", ".config/chromium"},
        {"chromium", ".var/app/org.chromium.Chromium/config/chromium"},
        {"chromium", "snap/chromium/common/chromium"},
        {"google-chrome", ".config/google-chrome"},
        {"google-chrome", ".var/app/com.google.Chrome/config/google-chrome"},
        {"brave-browser", ".config/BraveSoftware/Brave-Browser"},
        {"brave-browser", ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"},
        {"vivaldi-stable", ".config/vivaldi"},
        {"vivaldi-stable", ".var/app/com.vivaldi.Vivaldi/config/vivaldi"},
        {"microsoft-edge", ".config/microsoft-edge"},
        {"microsoft-edge", ".var/app/com.microsoft.Edge/config/microsoft-edge"},
        {"opera", ".config/opera"},
        {"opera", ".var/app/com.opera.Opera/config/opera"},
    };
    QFile freshList(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/firefox-esr-fresh-home-profiles.ini"));
    ASSERT_TRUE(freshList.open(QIODevice::ReadOnly));
    const QByteArray profiles = freshList.readAll();
    for (const Case& c : cases) {
        QTemporaryDir place;
        ASSERT_TRUE(place.isValid());
        const QString folder = place.filePath(QLatin1String(c.folder));
        const auto browser = DesktopEntryBrowsers::matchIdentifier(QLatin1String(c.identifier));
        ASSERT_TRUE(browser.has_value()) << c.identifier;
        QString file;
        if (browser->engine == DesktopEntryBrowserEngine::gecko) {
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile list(folder + QStringLiteral("/profiles.ini"));
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.write(profiles);
            list.close();
            file = folder + QStringLiteral("/2uzwr8t7.default-esr/sessionstore-backups/recovery.jsonlz4");
        } else {
            file = folder + QStringLiteral("/Default/Sessions/Session_13443013465668299");
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/")
                                    + (browser->engine == DesktopEntryBrowserEngine::gecko ? QStringLiteral("firefox-recovery.jsonlz4")
                                                                                           : QStringLiteral("chromium-Session")),
                                file));
        BrowserSessionFiles reader({QFile::encodeName(place.path()), QFile::encodeName(place.filePath(QStringLiteral(".config")))});
        EXPECT_EQ(urls(reader.windows(4242, QLatin1String(c.identifier))).size(), 4) << c.identifier << " in " << c.folder;
        const auto found = reader.locations(4242, *browser);
        EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(), [&](const auto& l) { return l.path == QFile::encodeName(file); }))
            << c.identifier << " in " << c.folder;
    }

    // A configuration home of its own ($XDG_CONFIG_HOME) is where the browsers' own packages look.
    QTemporaryDir place;
    const QString file = place.filePath(QStringLiteral("settings/chromium/Default/Sessions/Session_1"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUAYMARK_TEST_FIXTURES "/BrowserSessions/chromium-Session"), file));
    BrowserSessionFiles reader({QFile::encodeName(place.path()), QFile::encodeName(place.filePath(QStringLiteral("settings")))});
    EXPECT_EQ(urls(reader.windows(1, QStringLiteral("chromium"))).size(), 4);
}

TEST_F(BrowserSessionFilesTest, DecodesAFileAgainOnlyWhenItChanged)
{
    const QString file = QStringLiteral(".config/chromium/Default/Sessions/Session_1");
    copyFixture("chromium-Session", file);
    auto reader = files();
    ASSERT_EQ(reader.windows(1, QStringLiteral("chromium")).size(), 1);
    ASSERT_EQ(reader.windows(1, QStringLiteral("chromium")).size(), 1);
    EXPECT_EQ(reader.decodeCount(), 1);

    // Rewritten by the browser (here as an empty log, with a time of its own).
    write(file, "SNSS\1\0\0\0");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(file).constData(), times, 0), 0);
    EXPECT_TRUE(reader.windows(1, QStringLiteral("chromium")).isEmpty());
    EXPECT_EQ(reader.decodeCount(), 2);
}

// A Gecko session file of the text: the magic, the text's size, one LZ4 block.
QByteArray mozLz4(const QByteArray& text)
{
    QByteArray block(LZ4_compressBound(int(text.size())), '\0');
    block.resize(LZ4_compress_default(text.constData(), block.data(), int(text.size()), int(block.size())));
    QByteArray size(4, '\0');
    qToLittleEndian(quint32(text.size()), size.data());
    return QByteArray("mozLz40\0", 8) + size + block;
}

// The browser rewrites its session every few seconds at rest, each write with new times: those
// writes bring the windows of the last decode; one that changes a tab is decoded.
TEST_F(BrowserSessionFilesTest, DecodesAGeckoFileAgainOnlyWhenMoreThanItsTimesChanged)
{
    const QString file = QStringLiteral(".mozilla/firefox/abc.default-esr/sessionstore-backups/recovery.jsonlz4");
    write(".mozilla/firefox/profiles.ini", "[Profile0]\nName=default-esr\nIsRelative=1\nPath=abc.default-esr\n");
    const auto session = [](const char* second, const char* accessed, const char* updated) {
        return mozLz4(QByteArray(R"({"windows":[{"tabs":[{"entries":[{"url":"https://a.test/one"}],"lastAccessed":)") + accessed
                      + R"(},{"entries":[{"url":"https://a.test/)" + second + R"("}],"lastAccessed":1}]}],"session":{"lastUpdate":)"
                      + updated + "}}");
    };
    write(file, session("two", "1798951324009", "1798951324018"));
    auto reader = files();
    ASSERT_EQ(urls(reader.windows(1, QStringLiteral("firefox-esr"))), (QStringList{"one", "two"}));
    ASSERT_EQ(reader.decodeCount(), 1);

    const struct {
        const char* write;
        QByteArray bytes;
        QStringList urls;
        int decodes;
    } writes[] = {
        {"a later write at rest", session("two", "1798951339023", "1798951339029"), {"one", "two"}, 1},
        {"another at rest", session("two", "1798951354031", "1798951354040"), {"one", "two"}, 1},
        {"a tab's address changed", session("three", "1798951369002", "1798951369010"), {"one", "three"}, 2},
        {"the changed tab at rest", session("three", "1798951384002", "1798951384011"), {"one", "three"}, 2},
        {"back to the first address", session("two", "1798951399002", "1798951399011"), {"one", "two"}, 3},
    };
    for (qsizetype at = 0; at < qsizetype(std::size(writes)); ++at) {
        const auto& rewrite = writes[at];
        SCOPED_TRACE(rewrite.write);
        write(file, rewrite.bytes);
        // Each write with a time of its own, as the file's identity tells a write.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(2000 + at), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(file).constData(), times, 0), 0);
        EXPECT_EQ(urls(reader.windows(1, QStringLiteral("firefox-esr"))), rewrite.urls);
        EXPECT_EQ(reader.decodeCount(), rewrite.decodes);
    }
}

TEST_F(BrowserSessionFilesTest, ReadsOnlyTheProfileThatTheProcessHoldsWhenALockSaysSo)
{
    write(".mozilla/firefox/profiles.ini",
          "[Profile0]\nIsRelative=1\nPath=one\n[Profile1]\nIsRelative=1\nPath=two\n");
    copyFixture("firefox-recovery.jsonlz4", ".mozilla/firefox/one/sessionstore-backups/recovery.jsonlz4");
    copyFixture("firefox-recovery.jsonlz4", ".mozilla/firefox/two/sessionstore-backups/recovery.jsonlz4");
    auto reader = files();
    EXPECT_EQ(reader.windows(77, QStringLiteral("firefox")).size(), 2) << "without locks every profile counts";
    link("127.0.1.1:+77", QStringLiteral(".mozilla/firefox/two/lock"));
    link("127.0.1.1:+78", QStringLiteral(".mozilla/firefox/one/lock"));
    const auto locations = reader.locations(77, *DesktopEntryBrowsers::matchIdentifier(QStringLiteral("firefox")));
    ASSERT_EQ(locations.size(), 1);
    EXPECT_TRUE(locations.front().path.contains("/two/"));

    copyFixture("chromium-Session", ".config/google-chrome/Default/Sessions/Session_5");
    copyFixture("chromium-Session", ".config/google-chrome/Profile 1/Sessions/Session_6");
    link("host-91", QStringLiteral(".config/google-chrome/SingletonLock"));
    EXPECT_EQ(reader.windows(91, QStringLiteral("google-chrome")).size(), 2);
}

// A process started on a profile of its own is read from that profile alone, never from the
// default one beside it (unlocked or not); one whose own profile cannot be told is read from none.
TEST_F(BrowserSessionFilesTest, AProcessOnAProfileOfItsOwnIsReadFromThatProfileAlone)
{
    copyFixture("chromium-Session", ".config/chromium/Default/Sessions/Session_5");
    copyFixture("chromium-Session", "second/Default/Sessions/Session_9");
    write(".mozilla/firefox/profiles.ini", "[Profile0]\nName=default-esr\nIsRelative=1\nPath=a.default-esr\n"
                                           "[Profile1]\nName=work\nIsRelative=1\nPath=b.work\n");
    copyFixture("firefox-recovery.jsonlz4", ".mozilla/firefox/a.default-esr/sessionstore-backups/recovery.jsonlz4");
    copyFixture("firefox-recovery.jsonlz4", ".mozilla/firefox/b.work/sessionstore-backups/recovery.jsonlz4");
    copyFixture("firefox-recovery.jsonlz4", "elsewhere/sessionstore-backups/recovery.jsonlz4");
    const auto commandLine = [&](qint32 pid, const QByteArrayList& arguments) {
        write(QStringLiteral("proc/%1/cmdline").arg(pid), arguments.join('\0') + '\0');
    };
    commandLine(91, {"/usr/lib/chromium/chromium", "--user-data-dir=" + path("second"), "--force-renderer-accessibility"});
    commandLine(92, {"/usr/lib/chromium/chromium", "--user-data-dir", path("second")});
    commandLine(93, {"/usr/lib/chromium/chromium", "--user-data-dir=second"});
    commandLine(94, {"/usr/lib/chromium/chromium", "http://local.test/"});
    // Chromium's rewritten title: a spaced folder, a page after it; a folder that is not there.
    copyFixture("chromium-Session", "my second/Default/Sessions/Session_7");
    const auto title = [&](qint32 pid, const QByteArray& text) {
        write(QStringLiteral("proc/%1/cmdline").arg(pid), text + QByteArray(40, '\0'));
    };
    title(95, "/usr/lib/chromium/chromium --no-first-run --user-data-dir=" + path("my second") + " http://local.test/a b");
    title(96, "/usr/lib/chromium/chromium --user-data-dir=\"" + path("my second") + "\" --no-first-run");
    title(97, "/usr/lib/chromium/chromium --user-data-dir=" + path("gone away") + " --no-first-run");
    // A shorter folder that is a profile root wins over a longer one that is none; a folder with
    // "=" in its name; a spaced folder that is no root yet is still its own.
    copyFixture("chromium-Session", "kept/Default/Sessions/Session_3");
    write("kept/Local State", "{}");
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("kept extra"))));
    title(98, "/usr/lib/chromium/chromium --user-data-dir=" + path("kept") + " extra --no-first-run");
    copyFixture("chromium-Session", "a=b c/Default/Sessions/Session_4");
    title(99, "/usr/lib/chromium/chromium --user-data-dir=" + path("a=b c") + " --no-first-run");
    commandLine(71, {"/usr/lib/firefox-esr/firefox-esr", "-P", "work", "--new-window"});
    commandLine(72, {"/usr/lib/firefox-esr/firefox-esr", "--profile", path("elsewhere")});
    commandLine(73, {"/usr/lib/firefox-esr/firefox-esr", "-P", "nobody"});
    commandLine(74, {"/usr/lib/firefox-esr/firefox-esr"});
    BrowserSessionFiles reader({path(QString()), path(QStringLiteral(".config")), path(QStringLiteral("proc"))});
    const auto located = [&](qint32 pid, const char* browser) {
        QStringList found;
        for (const auto& location : reader.locations(pid, *DesktopEntryBrowsers::matchIdentifier(QLatin1String(browser))))
            found << QFile::decodeName(location.path).remove(home.path() + u'/');
        return found;
    };
    const struct {
        qint32 pid;
        const char* browser;
        QStringList expected;
    } cases[] = {
        {91, "chromium", {"second/Default/Sessions/Session_9"}},
        {92, "chromium", {"second/Default/Sessions/Session_9"}},
        {93, "chromium", {}}, // a relative folder is the process's working folder's: not told
        {94, "chromium", {".config/chromium/Default/Sessions/Session_5"}},
        {95, "chromium", {"my second/Default/Sessions/Session_7"}},
        {96, "chromium", {"my second/Default/Sessions/Session_7"}},
        {97, "chromium", {}}, // never the default profile's files for a profile of its own
        {98, "chromium", {"kept/Default/Sessions/Session_3"}},
        {99, "chromium", {"a=b c/Default/Sessions/Session_4"}},
        {71, "firefox-esr", {".mozilla/firefox/b.work/sessionstore-backups/recovery.jsonlz4"}},
        {72, "firefox-esr", {"elsewhere/sessionstore-backups/recovery.jsonlz4"}},
        {73, "firefox-esr", {}},
        {74, "firefox-esr",
         {".mozilla/firefox/a.default-esr/sessionstore-backups/recovery.jsonlz4",
          ".mozilla/firefox/b.work/sessionstore-backups/recovery.jsonlz4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(located(c.pid, c.browser), c.expected) << c.pid;

    // Without a profile on its command line, a profile another running process locks is not its.
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("proc/88"))));
    link("127.0.1.1:+88", QStringLiteral(".mozilla/firefox/b.work/lock"));
    link("127.0.1.1:+89", QStringLiteral(".mozilla/firefox/a.default-esr/lock")); // no such process
    EXPECT_EQ(located(74, "firefox-esr"), QStringList{".mozilla/firefox/a.default-esr/sessionstore-backups/recovery.jsonlz4"});
    EXPECT_EQ(located(88, "firefox-esr"), QStringList{".mozilla/firefox/b.work/sessionstore-backups/recovery.jsonlz4"});
}

TEST(BrowserProcessProfile, TheProfileACommandLineNames)
{
    using K = BrowserProcessProfile::OwnProfile::Kind;
    using P = BrowserProcessProfile::OwnProfile;
    constexpr bool chromium = false;
    constexpr bool firefox = true;
    const auto line = [](const QByteArrayList& arguments) { return arguments.join('\0') + '\0'; };
    const struct {
        const char* name;
        QByteArray commandLine;
        bool gecko;
        std::optional<P> expected;
    } cases[] = {
        {"none", line({"chromium", "--no-first-run"}), chromium, std::nullopt},
        {"joined", line({"chromium", "--user-data-dir=/home/u/p"}), chromium, P{K::chromiumDataFolder, "/home/u/p"}},
        {"apart", line({"chromium", "--user-data-dir", "/home/u/p"}), chromium, P{K::chromiumDataFolder, "/home/u/p"}},
        {"the last wins", line({"chromium", "--user-data-dir=/a", "--user-data-dir=/b"}), chromium, P{K::chromiumDataFolder, "/b"}},
        {"relative", line({"chromium", "--user-data-dir=p"}), chromium, P{K::chromiumDataFolder, {}}},
        {"at the end", line({"chromium", "--user-data-dir"}), chromium, P{K::chromiumDataFolder, {}}},
        {"the program itself", line({"--user-data-dir=/x"}), chromium, std::nullopt},
        {"Gecko's switch is not Chromium's", line({"firefox", "-P", "work"}), chromium, std::nullopt},
        {"a name", line({"firefox", "-P", "work"}), firefox, P{K::geckoName, "work"}},
        {"a name, two dashes, lower case", line({"firefox", "--p", "work"}), firefox, P{K::geckoName, "work"}},
        {"a folder", line({"firefox", "-profile", "/home/u/f"}), firefox, P{K::geckoFolder, "/home/u/f"}},
        {"a folder, two dashes", line({"firefox", "--profile", "/home/u/f"}), firefox, P{K::geckoFolder, "/home/u/f"}},
        {"the manager", line({"firefox", "-P", "--new-window"}), firefox, P{K::geckoName, {}}},
        {"a name that is a page", line({"firefox", "http://local.test/-P"}), firefox, std::nullopt},
        {"no terminating NUL", QByteArray("firefox\0-P\0work", 15), firefox, P{K::geckoName, "work"}},
        {"empty", QByteArray(), firefox, std::nullopt},
        // A program whose path holds a space, its arguments apart: each argument as it stands.
        {"apart, a spaced program and path", line({"/opt/my apps/chromium", "--user-data-dir=/a b"}), chromium,
         P{K::chromiumDataFolder, "/a b"}},
        // Chromium's browser process rewrites its arguments to one title, joined by spaces.
        {"a title", QByteArray("/usr/lib/chromium/chromium --no-first-run --user-data-dir=/home/u/p --flag") + QByteArray(3, '\0'), chromium,
         P{K::chromiumDataFolder, "/home/u/p"}},
        {"a title, the switch apart", "chromium --user-data-dir /home/u/p --flag", chromium, P{K::chromiumDataFolder, "/home/u/p"}},
        {"a title, a spaced path", "chromium --user-data-dir=/home/u/my  profile --flag", chromium,
         P{K::chromiumDataFolder, "/home/u/my  profile", true}},
        {"a title, a spaced path, a page after", "chromium --user-data-dir=/home/u/my profile http://local.test/", chromium,
         P{K::chromiumDataFolder, "/home/u/my profile http://local.test/", true}},
        {"a title, a quoted path", "chromium --user-data-dir=\"/home/u/my profile\" http://local.test/", chromium,
         P{K::chromiumDataFolder, "/home/u/my profile"}},
        {"a title, a quoted path with a dash inside", "chromium --user-data-dir='/home/u/a -b' --flag", chromium,
         P{K::chromiumDataFolder, "/home/u/a -b"}},
        {"a title, an unclosed quote", "chromium --user-data-dir=\"/home/u/p --flag", chromium, P{K::chromiumDataFolder, {}}},
        {"a title, a lone quote", "chromium --user-data-dir=\"", chromium, P{K::chromiumDataFolder, {}}},
        {"a title, relative", "chromium --user-data-dir=p q", chromium, P{K::chromiumDataFolder, {}}},
        {"a title, another program's switch", "chromium --type=renderer --user-data-dir=/a --x", chromium, P{K::chromiumDataFolder, "/a"}},
        {"a title, a spaced Gecko name", "firefox -P my work --new-window", firefox, P{K::geckoName, "my work", true}},
        {"a title, a Gecko folder", "firefox --profile /home/u/f", firefox, P{K::geckoFolder, "/home/u/f"}},
        {"an = inside the path", line({"chromium", "--user-data-dir=/home/u/a=b"}), chromium, P{K::chromiumDataFolder, "/home/u/a=b"}},
        {"a title, an = inside a spaced path", "chromium --user-data-dir=/home/u/a=b c", chromium,
         P{K::chromiumDataFolder, "/home/u/a=b c", true}},
        {"garbage", QByteArray("\xff\x01--user-data-dir\0\0\x80=/", 22), chromium, std::nullopt},
        {"garbage after the switch", QByteArray("c\0--user-data-dir=\x01/\0", 21), chromium, P{K::chromiumDataFolder, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserProcessProfile::ownProfile(c.commandLine, c.gecko), c.expected) << c.name;

    // A spaced value may end at any of its spaces: longest first.
    EXPECT_EQ(BrowserProcessProfile::spacedCandidates(P{K::chromiumDataFolder, "/a b c", true}), (QByteArrayList{"/a b c", "/a b", "/a"}));
    EXPECT_EQ(BrowserProcessProfile::spacedCandidates(P{K::chromiumDataFolder, "/a b", false}), QByteArrayList{"/a b"});
    EXPECT_TRUE(BrowserProcessProfile::spacedCandidates(P{K::chromiumDataFolder, {}, true}).isEmpty());

    const QByteArray list = "[Profile0]\nName=default\nIsRelative=1\nPath=a.default\n"
                            "[Profile1]\nName=abs\nIsRelative=0\nPath=/elsewhere/b\n"
                            "[Profile2]\nName=up\nIsRelative=1\nPath=../outside\n"
                            "[Install4F96D1932A9F858E]\nName=work\nPath=c.install\n"
                            "[Profile3]\nName=work\r\nIsRelative=1\r\nPath=c.work\r\n";
    EXPECT_EQ(BrowserProcessProfile::namedProfile(list, "work"), QByteArray("c.work"));
    EXPECT_EQ(BrowserProcessProfile::namedProfile(list, "default"), QByteArray("a.default"));
    for (const char* unlisted : {"abs", "up", "nobody", ""})
        EXPECT_EQ(BrowserProcessProfile::namedProfile(list, unlisted), std::nullopt) << unlisted;
}

TEST(BrowserSessionFileNames, LocksAndProfileListsAsTheBrowsersWriteThem)
{
    using F = BrowserSessionFiles::Format;
    EXPECT_EQ(BrowserSessionFiles::lockProcess("myhost-1234", F::chromium), std::optional<qint32>(1234));
    EXPECT_EQ(BrowserSessionFiles::lockProcess("my-host-99", F::chromium), std::optional<qint32>(99));
    EXPECT_EQ(BrowserSessionFiles::lockProcess("127.0.1.1:+4321", F::firefox), std::optional<qint32>(4321));
    for (const char* broken : {"", "host-", "host-12a", "host-99999999999", "host-0"})
        EXPECT_EQ(BrowserSessionFiles::lockProcess(broken, F::chromium), std::nullopt) << broken;
    EXPECT_EQ(BrowserSessionFiles::lockProcess("127.0.1.1:4321", F::firefox), std::nullopt);

    const QByteArray list = "[General]\nStartWithLastProfile=1\nPath=general\nIsRelative=1\n"
                            "[Profile0]\nPath=a.default\nIsRelative=1\n"
                            "[Profile1]\nPath=/elsewhere/b\nIsRelative=0\n"
                            "[Profile2]\nPath=../outside\nIsRelative=1\n"
                            "[Profile3]\nPath=nested/../../up\nIsRelative=1\n"
                            "[Profile4]\nPath=c.work\r\nIsRelative=1\r\n"
                            "[Profile5]\nPath=a.default\nIsRelative=1\n";
    EXPECT_EQ(BrowserSessionFiles::listedProfiles(list), (QList<QByteArray>{"a.default", "c.work"}));
    EXPECT_TRUE(BrowserSessionFiles::listedProfiles(QByteArray(BrowserSessionFiles::maximumProfileListBytes + 1, '[')).isEmpty());

    // The files read in a session folder, beside the copies and backups the browsers keep there.
    const struct {
        const char* name;
        bool read;
    } names[] = {
        {"recovery.jsonlz4", true},  {"recovery.jsonlz4.tmp", false}, {"recovery.baklz4", false}, {"previous.jsonlz4", false},
        {"Session_13", true},        {"Session_0", true},             {"Session_", false},        {"Session_12a", false},
        {"Tabs_13", false},          {"", false},
    };
    for (const auto& name : names)
        EXPECT_EQ(BrowserSessionFiles::isSessionFileName(QString::fromLatin1(name.name)), name.read) << name.name;
}

} // namespace session_files_test
