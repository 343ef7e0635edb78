#include "ObsidianVaultFixture.hpp"

#include <QUrlQuery>

using namespace quaymark;
using namespace quaymark::obsidian_test;

namespace obsidian_note_service_test {

using Kind = NotionSidebarReadResult::Kind;
using Mode = ObsidianNoteService::Mode;

class ObsidianNoteServiceTest : public ObsidianVaultFixture {};

TEST_F(ObsidianNoteServiceTest, ReadsOnlyForARunningObsidianAndAReadableVault)
{
    note(QStringLiteral("a.md"));
    EXPECT_EQ(read(*service()).kind, Kind::Snapshot);
    const NotionSidebarSnapshot read = snapshot();
    EXPECT_EQ(read.source, (NotionSidebarSource{obsidianPid, launched, QStringLiteral("obsidian"), vault}));

    running = false;
    EXPECT_EQ(this->read(*service()).kind, Kind::Unavailable);
    running = true;

    writeVaultList(home.filePath(QStringLiteral("gone")));
    EXPECT_EQ(this->read(*service()).kind, Kind::PermissionRequired) << "a vault folder that does not exist is unreadable";

    write(configPath(), R"({"vaults":{"a":{"path":"/v","ts":1},"b":"broken"}})");
    EXPECT_EQ(this->read(*service()).kind, Kind::CacheUnavailable);
    QFile::remove(configPath());
    EXPECT_EQ(this->read(*service()).kind, Kind::CacheUnavailable);
}

TEST_F(ObsidianNoteServiceTest, FindsTheVaultListInTheFlatpakPlace)
{
    note(QStringLiteral("a.md"));
    const QString flatpak = home.filePath(QStringLiteral(".var/app/md.obsidian.Obsidian/config/obsidian/obsidian.json"));
    write(flatpak, QStringLiteral(R"({"vaults":{"f":{"path":"%1"}}})").arg(vault).toUtf8());
    QFile::remove(configPath());
    auto reader = service();
    EXPECT_EQ(reader->configPath(), flatpak);
    EXPECT_EQ(read(*reader).kind, Kind::Snapshot);
}

TEST_F(ObsidianNoteServiceTest, ProtectedFoldersNeedFullDiskAccessEvenThroughALink)
{
    struct Case {
        const char* folder;
        bool isProtected;
    };
    const std::vector<Case> cases{
        {"Documents/Vault", true}, {"Documents", true},       {"Desktop/v", true},     {"Downloads/v", true},
        {"Documents2/v", false},   {"DocumentsArchive", false}, {"Notes/Documents", false},
    };
    for (const Case& c : cases) {
        const QString folder = home.filePath(QString::fromLatin1(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        writeVaultList(folder);
        fullDiskAccess = false;
        EXPECT_EQ(read(*service()).kind == Kind::PermissionRequired, c.isProtected) << c.folder;
        fullDiskAccess = true;
        EXPECT_EQ(read(*service()).kind, Kind::Snapshot) << c.folder;
    }
    // A link from an open place into Documents is the protected folder all the same.
    ASSERT_TRUE(QFile::link(home.filePath(QStringLiteral("Documents/Vault")), home.filePath(QStringLiteral("linked"))));
    writeVaultList(home.filePath(QStringLiteral("linked")));
    fullDiskAccess = false;
    EXPECT_EQ(read(*service()).kind, Kind::PermissionRequired);
}

TEST_F(ObsidianNoteServiceTest, ACancelledReadReportsCancelled)
{
    note(QStringLiteral("a.md"));
    for (const Mode mode : {Mode::Sidebar, Mode::Recents}) {
        auto cancellation = std::make_shared<NotionSidebarCancellation>();
        cancellation->cancel();
        auto reader = service(mode);
        EXPECT_EQ(read(*reader, cancellation).kind, Kind::Cancelled);
    }
}

TEST_F(ObsidianNoteServiceTest, WatchesTheVaultAndItsListButNotTheWorkspaceFiles)
{
    auto reader = service();
    const NotionSidebarSnapshot read = snapshot();
    const std::optional<NotionSidebarChangeWatch> watch = reader->changeWatch(read.source);
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->roots, QStringList({vault, QFileInfo(configPath()).absolutePath()}));
    struct Case {
        QString path;
        bool counts;
    };
    const std::vector<Case> cases{
        {vault + QStringLiteral("/.obsidian/workspace.json"), false},
        {vault + QStringLiteral("/.obsidian/app.json"), true},
        {vault + QStringLiteral("/.obsidian/bookmarks.json"), true},
        {vault + QStringLiteral("/Sub/note.md"), true},
        {configPath(), true},
        {vault + QStringLiteral("2/note.md"), false},
        {home.filePath(QStringLiteral(".config/obsidian/Preferences")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch->filter(c.path), c.counts) << qPrintable(c.path);
}

TEST_F(ObsidianNoteServiceTest, IdsFollowThePathExactly)
{
    EXPECT_EQ(ObsidianNoteService::id(QStringLiteral("/v/a.md")), ObsidianNoteService::id(QStringLiteral("/v/a.md")));
    EXPECT_NE(ObsidianNoteService::id(QStringLiteral("/v/a.md")), ObsidianNoteService::id(QStringLiteral("/v/A.md")));
    // The MD5 digest of "a" is 0cc175b9c0f1b6a831c399e269772661.
    EXPECT_EQ(ObsidianNoteService::id(QStringLiteral("a")), QUuid(QStringLiteral("0cc175b9-c0f1-b6a8-31c3-99e269772661")));
}

TEST_F(ObsidianNoteServiceTest, RecentsKeepTheNewestTwoHundredNotes)
{
    for (int i = 0; i < 250; ++i)
        note(QStringLiteral("Folder%1/n%2.md").arg(i % 7).arg(i), i + 1);
    note(QStringLiteral("Ideas.MD"), 0);
    note(QStringLiteral(".hidden/new.md"), 0);
    note(QStringLiteral("picture.png"), 0);
    const NotionSidebarSnapshot read = snapshot(Mode::Recents);
    EXPECT_TRUE(read.isIncomplete);
    const QList<NotionSidebarEntry> recents = group(read, NotionSidebarGroupKind::Recents);
    ASSERT_EQ(recents.size(), 200);
    EXPECT_EQ(recents.first().title, "Ideas");
    EXPECT_EQ(recents.at(1).title, "n0");
    EXPECT_EQ(recents.last().title, "n198");
    for (qsizetype i = 1; i < recents.size(); ++i)
        EXPECT_GE(*recents.at(i - 1).editedAt, *recents.at(i).editedAt);
    EXPECT_TRUE(recents.first().ancestors.isEmpty());
    EXPECT_FALSE(recents.first().hasChildren);
}

TEST_F(ObsidianNoteServiceTest, RecentsMarkACutWalk)
{
    for (int i = 0; i < 200; ++i)
        note(QStringLiteral("n%1.md").arg(i), i);
    EXPECT_FALSE(snapshot(Mode::Recents).isIncomplete) << "exactly the kept number of notes";

    limits.items = 50;
    const NotionSidebarSnapshot cut = snapshot(Mode::Recents);
    EXPECT_TRUE(cut.isIncomplete);
    EXPECT_EQ(group(cut, NotionSidebarGroupKind::Recents).size(), 50);

    limits = {};
    limits.budget = std::chrono::milliseconds(-1);
    EXPECT_TRUE(snapshot(Mode::Recents).isIncomplete) << "a walk past its time budget";
}

TEST_F(ObsidianNoteServiceTest, OpensOnlyAnExistingNoteOfTheCurrentProcess)
{
    const QString path = note(QStringLiteral("My Notes/a b.md"));
    const NotionSidebarEntry entry = group(snapshot(), NotionSidebarGroupKind::Files).value(1);
    ASSERT_EQ(entry.filePath, path);
    struct Case {
        const char* what;
        std::function<void(NotionSidebarEntry&)> change;
        NotionSidebarOpenResult result;
    };
    const std::vector<Case> cases{
        {"a current note", [](NotionSidebarEntry&) {}, NotionSidebarOpenResult::Opened},
        {"a group without a file", [](NotionSidebarEntry& e) { e.filePath.reset(); }, NotionSidebarOpenResult::TargetStale},
        {"a deleted file", [](NotionSidebarEntry& e) { e.filePath = *e.filePath + QStringLiteral(".gone"); },
         NotionSidebarOpenResult::TargetStale},
        {"an earlier launch", [](NotionSidebarEntry& e) { e.source.launchedAt = e.source.launchedAt->addSecs(-5); },
         NotionSidebarOpenResult::TargetStale},
        {"another process", [](NotionSidebarEntry& e) { e.source.pid += 1; }, NotionSidebarOpenResult::TargetStale},
    };
    auto reader = service();
    for (const Case& c : cases) {
        NotionSidebarEntry changed = entry;
        c.change(changed);
        opened.clear();
        int prepared = 0;
        EXPECT_EQ(QCoro::waitFor(reader->open(changed, [&] { ++prepared; })), c.result) << c.what;
        EXPECT_EQ(prepared, c.result == NotionSidebarOpenResult::Opened ? 1 : 0) << c.what;
        EXPECT_EQ(opened.size(), prepared) << c.what;
    }
    opened.clear();
    QCoro::waitFor(reader->open(entry, [] {}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first.scheme(), "obsidian");
    EXPECT_EQ(QUrlQuery(opened.first().first).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), path);
    EXPECT_TRUE(opened.first().first.toString(QUrl::FullyEncoded).contains(QLatin1String("a%20b.md")));
    EXPECT_EQ(opened.first().second, *application);

    application.reset();
    int prepared = 0;
    auto missing = service();
    EXPECT_EQ(QCoro::waitFor(missing->open(entry, [&] { ++prepared; })), NotionSidebarOpenResult::Unavailable);
    EXPECT_EQ(prepared, 0);
    application = QStringLiteral("/apps/obsidian.desktop");
    openSucceeds = false;
    auto failing = service();
    EXPECT_EQ(QCoro::waitFor(failing->open(entry, [] {})), NotionSidebarOpenResult::Unavailable);
}

TEST_F(ObsidianNoteServiceTest, ExcerptsMarkdownNotesOfTheCurrentProcess)
{
    note(QStringLiteral("Ideas.md"), 0, "---\ntags: x\n---\n# Ideas\nFirst thought\n## More\nSecond");
    note(QStringLiteral("board.canvas"), 0, "{\"nodes\":[]}");
    const QList<NotionSidebarEntry> files = group(snapshot(), NotionSidebarGroupKind::Files);
    ASSERT_EQ(titles(files), QStringList({"board.canvas", "Ideas"}));
    auto reader = service();
    EXPECT_EQ(QCoro::waitFor(reader->excerpt(files[1])), QStringLiteral("First thought\nMore\nSecond"));
    EXPECT_EQ(QCoro::waitFor(reader->excerpt(files[0])), std::nullopt) << "not a Markdown note";
    EXPECT_EQ(reader->excerptOfFile(*files[1].filePath, files[1].title), QStringLiteral("First thought\nMore\nSecond"));

    NotionSidebarEntry stale = files[1];
    stale.source.launchedAt = stale.source.launchedAt->addDays(-1);
    EXPECT_EQ(QCoro::waitFor(reader->excerpt(stale)), std::nullopt) << "an entry of an earlier launch";
}

} // namespace obsidian_note_service_test
