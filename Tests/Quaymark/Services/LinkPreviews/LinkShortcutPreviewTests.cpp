#include "Services/LinkPreviews/LinkShortcutPreview.hpp"
#include "Services/LinkPreviews/LinkShortcutPreviewStore.hpp"

#include "Files/DirectoryListing.hpp"
#include "Platform/Accessibility/AppBindings.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/FakeFileEvents.hpp"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {
namespace link_preview_tests {

ShortcutItem shortcut(ShortcutKind kind, QString value, QUuid id = QUuid::createUuid())
{
    ShortcutItem item;
    item.id = id;
    item.title = QStringLiteral("Link");
    item.kind = kind;
    item.value = std::move(value);
    return item;
}

TEST(LinkShortcutSupport, OnlyOrdinarySchemeShortcutsHaveALinkPreview)
{
    struct Case {
        const char* name;
        ShortcutItem item;
        bool supported;
    };
    const Case cases[] = {
        {"mail link", shortcut(ShortcutKind::scheme, "mailto:harbour@example.org"), true},
        {"folder path", shortcut(ShortcutKind::scheme, "/home/me/Projects"), true},
        {"web address", shortcut(ShortcutKind::url, "https://example.org"), false},
        {"application", shortcut(ShortcutKind::app, "/usr/share/applications/mail.desktop"), false},
        {"settings drawer", shortcut(ShortcutKind::scheme, "quaymark://drawer/settings"), false},
        {"finder drawer by id", shortcut(ShortcutKind::scheme, "x-other:thing", QUuid("E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F01")), false},
        {"application drawer", shortcut(ShortcutKind::scheme, "quaymark://drawer/application"), false},
        {"trash by id", shortcut(ShortcutKind::scheme, "x-other:thing", TrashShortcut::id), false},
        {"trash by value", shortcut(ShortcutKind::scheme, "quaymark://trash"), false},
        {"trash value with spaces", shortcut(ShortcutKind::scheme, " quaymark://trash "), true},
        {"blank", shortcut(ShortcutKind::scheme, " \n\t "), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkShortcutPreview::supports(c.item), c.supported) << c.name;
}

TEST(LinkShortcutReadability, ProtectedLocationsNeedFullDiskAccess)
{
    const QString home = QStringLiteral("/home/me");
    struct Case {
        const char* path;
        bool readable;
    };
    const Case cases[] = {
        {"/home/me/Documents", false},       {"/home/me/Documents/Plans/a.txt", false},
        {"/home/me/DocumentsOld", true},     {"/home/me/Desktop/", false},
        {"/home/me/Downloads/x", false},     {"/home/me/Library/Mobile Documents/f", false},
        {"/home/me/Library/CloudStorage", false}, {"/Volumes/Backup", false},
        {"/VolumesOther", true},             {"/home/me/Projects", true},
        {"/home/me/Projects/../Documents/a", false}, {"/tmp/nowhere", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinkShortcutPreviewStore::canRead(c.path, home, false), c.readable) << c.path;
        EXPECT_TRUE(LinkShortcutPreviewStore::canRead(c.path, home, true)) << c.path << " with Full Disk Access";
    }
}

class LinkFolderContent : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString make(const QString& relative, std::optional<qint64> modifiedSeconds = std::nullopt)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (modifiedSeconds) {
            EXPECT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(*modifiedSeconds, Qt::UTC), QFileDevice::FileModificationTime));
        }
        return path;
    }
    static QStringList names(const LinkPreviewContent& content)
    {
        QStringList found;
        for (const QUrl& url : content.urls)
            found.append(url.fileName());
        return found;
    }
    QTemporaryDir dir;
};

TEST_F(LinkFolderContent, AFolderShowsItsSixNewestVisibleItemsNewestFirst)
{
    for (int i = 0; i < 10; ++i)
        make(QStringLiteral("folder/item-%1.txt").arg(i), 1'700'000'000 + i * 100);
    make("folder/.hidden", 1'800'000'000);
    const LinkPreviewContent content = LinkShortcutPreviewStore::readContent(dir.filePath("folder"));
    EXPECT_EQ(content.kind, LinkPreviewContent::Kind::items);
    EXPECT_EQ(names(content), (QStringList{"item-9.txt", "item-8.txt", "item-7.txt", "item-6.txt", "item-5.txt", "item-4.txt"}));
    EXPECT_EQ(content.cardCount(), 6);
}

TEST_F(LinkFolderContent, EqualDatesKeepTheListingsOrder)
{
    for (const char* name : {"b.txt", "a.txt", "c.txt", "d.txt"})
        make(QStringLiteral("same/") + name, 1'700'000'000);
    make("same/newest.txt", 1'700'000'500);
    const auto listing = platform::DirectoryListing::list(dir.filePath("same"));
    ASSERT_TRUE(listing);
    QStringList listed;
    for (const platform::DirectoryEntry& entry : *listing) {
        if (entry.name != "newest.txt")
            listed.append(entry.name);
    }
    EXPECT_EQ(names(LinkShortcutPreviewStore::readContent(dir.filePath("same"))), QStringList{"newest.txt"} + listed);
}

TEST_F(LinkFolderContent, FilesPackagesMissingAndEmptyTargets)
{
    using Kind = LinkPreviewContent::Kind;
    const QString file = make("plain.txt");
    QDir().mkpath(dir.filePath("Tool.app/Contents"));
    QDir().mkpath(dir.filePath("empty"));
    make("onlyHidden/.secret");
    EXPECT_EQ(LinkShortcutPreviewStore::readContent(file), LinkPreviewContent::file(QUrl::fromLocalFile(file)));
    EXPECT_EQ(LinkShortcutPreviewStore::readContent(dir.filePath("Tool.app")).kind, Kind::file) << "a package is no folder listing";
    EXPECT_EQ(LinkShortcutPreviewStore::readContent(dir.filePath("missing")).kind, Kind::missing);
    EXPECT_EQ(LinkShortcutPreviewStore::readContent(dir.filePath("empty")).kind, Kind::empty);
    EXPECT_EQ(LinkShortcutPreviewStore::readContent(dir.filePath("onlyHidden")).kind, Kind::empty);
    EXPECT_EQ(LinkPreviewContent::of(Kind::empty).cardCount(), 0);
}

TEST_F(LinkFolderContent, AFolderThatCannotBeListedAsksForPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    QDir().mkpath(dir.filePath("locked"));
    make("locked/inside.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0), 0);
    EXPECT_EQ(LinkShortcutPreviewStore::readContent(dir.filePath("locked")).kind, LinkPreviewContent::Kind::needsPermission);
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0700);
}

// Associations that count their look-ups; safe on the handlers' worker thread.
class CountingBindings final : public platform::AppBindings {
public:
    QStringList applicationsForContentType(const QString&) const override { return {}; }
    std::optional<QString> defaultApplicationForContentType(const QString& mimeType) const override
    {
        const std::lock_guard lock(mutex);
        ++lookUps;
        return defaults.contains(mimeType) ? std::optional(defaults.value(mimeType)) : std::nullopt;
    }
    QStringList applicationsForFile(const QString&) const override { return {}; }
    std::optional<QString> defaultApplicationForFile(const QString&) const override { return std::nullopt; }
    std::expected<void, QString> setDefaultApplicationForContentTypeOfFile(const QString&, const QString&) override { return {}; }
    std::optional<platform::BundleMetadata> application(const QString&) const override { return std::nullopt; }
    void setDefault(const QString& type, const QString& app)
    {
        const std::lock_guard lock(mutex);
        defaults.insert(type, app);
    }
    mutable std::mutex mutex;
    mutable int lookUps = 0;
    QHash<QString, QString> defaults;
};

class LinkPreviewStoreLoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        mimeapps = dir.filePath("config/mimeapps.list");
        QDir().mkpath(dir.filePath("config"));
        QDir().mkpath(dir.filePath("applications"));
        QFile list(mimeapps);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        bindings->setDefault("x-scheme-handler/mailto", "/apps/mail.desktop");
        handlers = std::make_unique<LinkShortcutPreview>(
            LinkShortcutPreview::Environment{bindings, events, {mimeapps, dir.filePath("applications")}});
        LinkShortcutPreviewStore::Environment environment;
        environment.handlers = handlers.get();
        environment.screenRecording = [this] { return screenRecording; };
        environment.fullDiskAccess = [] { return FullDiskAccessEffectiveState::unavailable; };
        environment.home = dir.filePath("home");
        environment.requestFrameReconcile = [this] { ++reconciles; };
        store = std::make_unique<LinkShortcutPreviewStore>(std::move(environment));
    }
    bool loaded(const ShortcutItem& item)
    {
        return waitUntil([&] { return store->content(item.id).has_value(); });
    }
    int lookUps() const
    {
        const std::lock_guard lock(bindings->mutex);
        return bindings->lookUps;
    }

    QTemporaryDir dir;
    QString mimeapps;
    std::shared_ptr<CountingBindings> bindings = std::make_shared<CountingBindings>();
    std::shared_ptr<FakeFileEvents> events = std::make_shared<FakeFileEvents>();
    std::unique_ptr<LinkShortcutPreview> handlers;
    std::unique_ptr<LinkShortcutPreviewStore> store;
    ScreenRecordingEffectiveState screenRecording = ScreenRecordingEffectiveState::effective;
    int reconciles = 0;
};

TEST_F(LinkPreviewStoreLoads, ALinkShowsItsHandlerAndAnUnhandledSchemeIsMissingOnceLookedUp)
{
    const ShortcutItem mail = shortcut(ShortcutKind::scheme, "  mailto:harbour@example.org ");
    store->load(mail);
    ASSERT_TRUE(loaded(mail));
    EXPECT_EQ(*store->content(mail.id), LinkPreviewContent::app(QUrl::fromLocalFile("/apps/mail.desktop")));
    EXPECT_EQ(store->cardCount(mail.id), 1);
    EXPECT_EQ(store->cardCount(QUuid::createUuid()), 0) << "nothing loaded yet";

    const ShortcutItem unknown = shortcut(ShortcutKind::scheme, "x-nothing:here");
    store->load(unknown);
    ASSERT_TRUE(loaded(unknown));
    EXPECT_EQ(store->content(unknown.id)->kind, LinkPreviewContent::Kind::missing);
    const int asked = lookUps();
    store->load(unknown);
    store->load(mail);
    QCoreApplication::processEvents();
    EXPECT_EQ(lookUps(), asked) << "answers, none included, are kept";
    EXPECT_EQ(handlers->cachedHandler(unknown), std::optional<std::optional<QUrl>>(std::optional<QUrl>()));
}

TEST_F(LinkPreviewStoreLoads, AChangeOfTheAssociationsDropsTheKeptHandlers)
{
    const ShortcutItem mail = shortcut(ShortcutKind::scheme, "mailto:harbour@example.org");
    store->load(mail);
    ASSERT_TRUE(loaded(mail));
    EXPECT_EQ(handlers->cachedCount(), 1);
    ASSERT_TRUE(events->watchedPaths().contains(mimeapps));

    bindings->setDefault("x-scheme-handler/mailto", "/apps/other-mail.desktop");
    QSignalSpy dropped(handlers.get(), &LinkShortcutPreview::cacheDropped);
    events->fire(mimeapps);
    ASSERT_TRUE(waitUntil([&] { return dropped.count() == 1; }));
    EXPECT_EQ(handlers->cachedCount(), 0);
    store->load(mail);
    EXPECT_TRUE(waitUntil([&] { return store->content(mail.id) == LinkPreviewContent::app(QUrl::fromLocalFile("/apps/other-mail.desktop")); }));

    // A new applications folder entry drops them too.
    events->fire(dir.filePath("applications"));
    EXPECT_TRUE(waitUntil([&] { return dropped.count() == 2; }));
}

TEST_F(LinkPreviewStoreLoads, WithoutScreenRecordingEveryLinkAsksForIt)
{
    screenRecording = ScreenRecordingEffectiveState::needsRestart;
    QDir().mkpath(dir.filePath("plain"));
    for (const ShortcutItem& item : {shortcut(ShortcutKind::scheme, dir.filePath("plain")), shortcut(ShortcutKind::scheme, "mailto:a@b")}) {
        store->load(item);
        ASSERT_TRUE(store->content(item.id).has_value()) << "decided at once";
        EXPECT_EQ(store->content(item.id)->kind, LinkPreviewContent::Kind::needsScreenRecording);
    }
    EXPECT_EQ(lookUps(), 0);
}

TEST_F(LinkPreviewStoreLoads, ProtectedFoldersAskForFullDiskAccessAndOthersAreListedOffTheMainThread)
{
    QDir().mkpath(dir.filePath("home/Documents"));
    QDir().mkpath(dir.filePath("home/DocumentsOld"));
    QFile(dir.filePath("home/DocumentsOld/plan.txt")).open(QIODevice::WriteOnly);
    const ShortcutItem documents = shortcut(ShortcutKind::scheme, "~/Documents");
    const ShortcutItem old = shortcut(ShortcutKind::scheme, "~/DocumentsOld/");
    store->load(documents);
    EXPECT_EQ(store->content(documents.id)->kind, LinkPreviewContent::Kind::needsPermission);
    store->load(old);
    EXPECT_FALSE(store->content(old.id).has_value()) << "nothing is stored before the read ends";
    ASSERT_TRUE(loaded(old));
    EXPECT_EQ(store->content(old.id)->kind, LinkPreviewContent::Kind::items);
    EXPECT_EQ(store->cardCount(old.id), 1);
}

TEST_F(LinkPreviewStoreLoads, AnUnchangedResultIsPublishedOnce)
{
    QDir().mkpath(dir.filePath("folder"));
    QFile(dir.filePath("folder/a.txt")).open(QIODevice::WriteOnly);
    const ShortcutItem folder = shortcut(ShortcutKind::scheme, dir.filePath("folder"));
    QSignalSpy changes(store.get(), &LinkShortcutPreviewStore::contentsChanged);
    store->load(folder);
    store->load(folder);
    store->waitForReads();
    ASSERT_TRUE(waitUntil([&] { return changes.count() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(reconciles, 1);
}

} // namespace link_preview_tests
} // namespace quaymark
