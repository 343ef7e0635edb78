#include "FinderDrawerMetadataFixtures.hpp"

#include "Foundation/Sleeper.hpp"
#include "Files/ExtendedAttributes.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Services/Finder/FinderDrawerMetadataService.hpp"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <future>

namespace quaymark {
namespace {

using finderdrawermetadatatests::FakeMediaReader;
using finderdrawermetadatatests::FakeSpotlight;
using finderdrawermetadatatests::pdfDocument;
using finderdrawermetadatatests::writeMetadataFixture;
using Service = FinderDrawerMetadataService;

QString serviceRowValue(const QList<FinderDrawerMetadataRow>& rows, const QString& id)
{
    for (const auto& row : rows)
        if (row.id == id)
            return row.value;
    return QStringLiteral("<none>");
}

QString serviceRowValue(const FinderDrawerMetadataSnapshot& snapshot, const QString& id)
{
    for (const auto& section : snapshot.sections)
        for (const auto& row : section.rows)
            if (row.id == id)
                return row.value;
    return QStringLiteral("<none>");
}

bool hasSection(const FinderDrawerMetadataSnapshot& snapshot, const QString& id)
{
    for (const auto& section : snapshot.sections)
        if (section.id == id)
            return true;
    return false;
}

class FinderDrawerMetadataServiceTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        environment.spotlight = spotlight;
        environment.media = media;
        environment.defaultApplications.defaultApplicationName = [this](const QUrl&) -> std::optional<QString> {
            const std::lock_guard lock(appMutex);
            return defaultApp;
        };
        environment.defaultApplications.canChangeDefaultApp = [](const QUrl& url) { return !url.path().endsWith("/"); };
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    // The time-outs on the manual clock: a wait that is not answered moves it instead of sleeping.
    Service::Environment manualTime()
    {
        Service::Environment manual = environment;
        manual.clock = &clock;
        manual.sleeper = &sleeper;
        return manual;
    }
    bool supportsTags()
    {
        const QString probe = path(".probe");
        writeMetadataFixture(probe, "x");
        return platform::ExtendedAttributes::write(probe, platform::ExtendedAttributes::tagsName, "a");
    }
    void setDefaultApp(std::optional<QString> name)
    {
        const std::lock_guard lock(appMutex);
        defaultApp = std::move(name);
    }

    QTemporaryDir dir;
    ManualClock clock;
    ManualSleeper sleeper{clock};
    std::shared_ptr<FakeSpotlight> spotlight = std::make_shared<FakeSpotlight>();
    std::shared_ptr<FakeMediaReader> media = std::make_shared<FakeMediaReader>();
    Service::Environment environment;
    std::mutex appMutex;
    std::optional<QString> defaultApp = QStringLiteral("Text Editor");
};

struct TextCase {
    const char* label;
    QByteArray bytes;
    const char* encoding;
    int lines;
    int words;
    const char* lineEnding;
};

TEST_F(FinderDrawerMetadataServiceTest, TextRowsCountLinesWordsAndEncoding)
{
    const TextCase cases[] = {
        {"empty", "", "UTF-8", 0, 0, "LF"},
        {"two ended lines", "a\nb\n", "UTF-8", 2, 2, "LF"},
        {"unended last line", "a\nb", "UTF-8", 2, 2, "LF"},
        {"CRLF is one break", "a\r\nb", "UTF-8", 2, 2, "CRLF"},
        {"CRLF lines ended", "one two\r\nthree\r\n", "UTF-8", 2, 3, "CRLF"},
        {"old Mac endings", "a\rb\r", "UTF-8", 2, 2, "CR"},
        {"one empty line", "\n", "UTF-8", 1, 0, "LF"},
        {"blank lines count", "a\n\n\nb\n", "UTF-8", 4, 2, "LF"},
        {"words by runs", "  one\ttwo   three ", "UTF-8", 1, 3, "LF"},
        {"UTF-8 letters", "caf\xC3\xA9 na\xC3\xAFve\n", "UTF-8", 1, 2, "LF"},
        {"UTF-16 with mark", QByteArray("\xFF\xFE" "a\0\n\0b\0\n\0", 10), "UTF-16", 2, 2, "LF"},
        {"UTF-16 big endian, no mark", QByteArray("\0h\0i\0 \0y\0o\0u\0\n", 14), "UTF-16", 1, 2, "LF"},
        {"Latin-1 is no UTF-16", "caf\xE9 au lait\nd\xE9j\xE0 vu\n", "Unknown", 2, 5, "LF"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(writeMetadataFixture(path("sample.txt"), c.bytes));
        const auto rows = Service::textRows(url("sample.txt"));
        ASSERT_TRUE(rows.has_value());
        EXPECT_EQ(serviceRowValue(*rows, "text-encoding"), c.encoding);
        EXPECT_EQ(serviceRowValue(*rows, "text-lines"), QString::number(c.lines));
        EXPECT_EQ(serviceRowValue(*rows, "text-words"), QString::number(c.words));
        EXPECT_EQ(serviceRowValue(*rows, "text-newline"), c.lineEnding);
        EXPECT_EQ(serviceRowValue(*rows, "text-language"), "Text");
    }
}

TEST(FinderDrawerMetadataText, LineBreaksOfEveryKind)
{
    const std::pair<QString, int> cases[] = {
        {QString(), 0},
        {QStringLiteral("x"), 1},
        {QStringLiteral("a\u2028b\u2029c"), 3},
        {QStringLiteral("a\u0085b\x0B" "c\x0C"), 3},
        {QStringLiteral("a\r\n\r\nb"), 3},
        {QStringLiteral("\r\n"), 1},
        {QStringLiteral("\n\r"), 2},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(Service::lineCount(text), lines) << qPrintable(text.toUtf8().toPercentEncoding());
    EXPECT_EQ(Service::wordCount(QStringLiteral("a\u2028b c\r\nd")), 4);
}

TEST_F(FinderDrawerMetadataServiceTest, ThePrefixLimitCutsNoCharacterIntoAnotherEncoding)
{
    // "é" (two bytes) straddles the limit: the prefix ends in the middle of it.
    QByteArray text(Service::textPrefixLimit - 1, 'a');
    for (qsizetype i = 99; i < text.size(); i += 100)
        text[i] = '\n';
    text += "\xC3\xA9 and more after the limit\n";
    ASSERT_TRUE(writeMetadataFixture(path("large.md"), text));
    const auto prefix = Service::prefixData(path("large.md"), Service::textPrefixLimit);
    ASSERT_TRUE(prefix.has_value());
    EXPECT_EQ(prefix->bytes.size(), Service::textPrefixLimit);
    EXPECT_TRUE(prefix->isTruncated);

    const auto rows = Service::textRows(url("large.md"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(serviceRowValue(*rows, "text-encoding"), "UTF-8");
    EXPECT_EQ(serviceRowValue(*rows, "text-lines"), QString::number((Service::textPrefixLimit - 1) / 100 + 1))
        << "counted over the prefix only";
    EXPECT_EQ(serviceRowValue(*rows, "text-language"), "Markdown");

    // A whole file that ends in a broken sequence is not UTF-8; only a cut prefix is forgiven.
    EXPECT_EQ(Service::detectedEncoding("abc\xC3", true), FinderDrawerTextEncoding::utf8);
    EXPECT_EQ(Service::detectedEncoding("abc\xC3", false), FinderDrawerTextEncoding::unknown);
    EXPECT_EQ(Service::detectedEncoding("abc\xE2\x82", true), FinderDrawerTextEncoding::utf8);
    EXPECT_EQ(Service::detectedEncoding("ab\xE2\x82\xAC", true), FinderDrawerTextEncoding::utf8);
    EXPECT_EQ(Service::detectedEncoding("ab\xFF\xC3", true), FinderDrawerTextEncoding::unknown);
}

TEST(FinderDrawerMetadataTags, CleaningKeepsTheFirstLineOfEachTag)
{
    EXPECT_EQ(Service::cleanFinderTagNames({"Red\n6", "  Work  ", "", "\nBlue"}), (QStringList{"Red", "Work"}));
    EXPECT_EQ(Service::cleanFinderTagNames({"B", "A", "B"}), (QStringList{"B", "A", "B"}));
}

TEST_F(FinderDrawerMetadataServiceTest, BaseSnapshotsAreBuiltForEveryItem)
{
    const FinderDrawerPreviewItem gone{.name = QStringLiteral("Old Name"), .url = url("gone.txt"), .tagNames = {"Red\n6", " Work "}};
    const auto missing = Service::baseSnapshot(gone.url, gone.name, gone.tagNames, environment.defaultApplications);
    EXPECT_EQ(missing.name, "Old Name");
    EXPECT_EQ(missing.kind, "File");
    EXPECT_FALSE(missing.fileSize.has_value());
    EXPECT_FALSE(missing.modifiedAt.has_value());
    EXPECT_EQ(missing.tagNames, (QStringList{"Red", "Work"})) << "the fallback tags, cleaned";
    EXPECT_TRUE(missing.isPartial);
    EXPECT_TRUE(missing.canChangeDefaultApp);
    EXPECT_EQ(missing.id, QDir::cleanPath(path("gone.txt")));
    EXPECT_EQ(serviceRowValue(missing, "location"), dir.path());
    EXPECT_EQ(serviceRowValue(missing, "tags"), "Red, Work");

    const auto unnamed = Service::baseSnapshot(gone.url, QString(), {}, environment.defaultApplications);
    EXPECT_EQ(unnamed.name, "gone.txt") << "an empty fallback name gives the last path component";

    ASSERT_TRUE(QDir(dir.path()).mkdir("Photos.zip"));
    const auto folder = Service::baseSnapshot(url("Photos.zip"), std::nullopt, {}, environment.defaultApplications);
    EXPECT_EQ(folder.name, "Photos.zip");
    EXPECT_EQ(folder.kind, "Folder");
    EXPECT_FALSE(folder.fileSize.has_value());
    EXPECT_TRUE(folder.modifiedAt.has_value());
    EXPECT_TRUE(hasSection(folder, "time"));

    ASSERT_TRUE(writeMetadataFixture(path("notes.txt"), "hello"));
    const auto file = Service::baseSnapshot(url("notes.txt"), std::nullopt, {"Fallback"}, environment.defaultApplications);
    EXPECT_EQ(file.fileSize, 5);
    EXPECT_NE(file.kind, "File") << "the type's description";
    EXPECT_EQ(file.tagNames, QStringList{"Fallback"}) << "a file without tags keeps the fallback";
    EXPECT_FALSE(file.source.has_value());
    EXPECT_FALSE(hasSection(file, "type"));
    if (supportsTags()) {
        ASSERT_TRUE(platform::ExtendedAttributes::write(path("notes.txt"), platform::ExtendedAttributes::tagsName, "Green,Home"));
        const auto tagged = Service::baseSnapshot(url("notes.txt"), std::nullopt, {"Fallback"}, environment.defaultApplications);
        EXPECT_EQ(tagged.tagNames, (QStringList{"Green", "Home"})) << "the file's own tags win";
    }
}

TEST_F(FinderDrawerMetadataServiceTest, TheFullSnapshotAddsDetailsSourceAndApplication)
{
    ASSERT_TRUE(writeMetadataFixture(path("notes.md"), "# Title\n\nSome words here.\n"));
    spotlight->answer = [](const QString&) -> std::optional<QVariantMap> {
        return QVariantMap{{platform::Spotlight::whereFromsAttribute, QStringList{"https://example.org/notes.md", "https://example.org/"}}};
    };
    const auto full = Service::fullSnapshot(url("notes.md"), environment);
    ASSERT_TRUE(full.has_value());
    EXPECT_FALSE(full->isPartial);
    EXPECT_EQ(full->url, url("notes.md"));
    EXPECT_EQ(full->source, "https://example.org/notes.md");
    EXPECT_EQ(full->defaultApplicationName, "Text Editor");
    EXPECT_EQ(serviceRowValue(*full, "default-app"), "Text Editor");
    EXPECT_EQ(serviceRowValue(*full, "text-lines"), "3");
    EXPECT_EQ(serviceRowValue(*full, "text-language"), "Markdown");

    const auto base = Service::baseSnapshot(url("notes.md"), std::nullopt, {}, environment.defaultApplications);
    EXPECT_NE(base, *full);
    EXPECT_EQ(base.id, full->id);
    EXPECT_EQ(base.kind, full->kind);

    const std::pair<const char*, QVariant> noSource[] = {
        {"empty first where-from", QStringList{"", "https://example.org/"}},
        {"empty list", QStringList{}},
        {"empty text", QString()},
    };
    for (const auto& [label, whereFroms] : noSource) {
        spotlight->answer = [value = whereFroms](const QString&) -> std::optional<QVariantMap> {
            return QVariantMap{{platform::Spotlight::whereFromsAttribute, value}};
        };
        const auto snapshot = Service::fullSnapshot(url("notes.md"), environment);
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(snapshot->source, "Created on This Mac") << label;
    }
    // On the user's own desktop a file without a source was made on this computer.
    {
        spotlight->answer = [](const QString&) -> std::optional<QVariantMap> { return QVariantMap{}; };
        QuaymarkDesktopWords::setOwnDesktop(true);
        const auto snapshot = Service::fullSnapshot(url("notes.md"), environment);
        QuaymarkDesktopWords::setOwnDesktop(false);
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(snapshot->source, "Created on This Computer");
    }
    spotlight->answer = [](const QString&) -> std::optional<QVariantMap> {
        return QVariantMap{{platform::Spotlight::whereFromsAttribute, QStringLiteral("https://example.org/one")}};
    };
    EXPECT_EQ(Service::fullSnapshot(url("notes.md"), environment)->source, "https://example.org/one");
}

TEST_F(FinderDrawerMetadataServiceTest, DetailRowsByContentTypeAndExtension)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path("picture.png")));
    const QByteArray pdf = pdfDocument({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, "");
    ASSERT_TRUE(writeMetadataFixture(path("REPORT.PDF"), pdf));
    ASSERT_TRUE(writeMetadataFixture(path("read.markdown"), "one\ntwo\n"));
    ASSERT_TRUE(writeMetadataFixture(path("main.cpp"), "int main() {}\n"));
    ASSERT_TRUE(writeMetadataFixture(path("bundle.tgz"), QByteArray("\x1F\x8B\x08\x00", 4)));
    ASSERT_TRUE(writeMetadataFixture(path("plan.docx"), QByteArray("PK\x03\x04", 4)));
    ASSERT_TRUE(writeMetadataFixture(path("blob.qqq"), QByteArray("\x00\x01\x02\xFF", 4)));
    ASSERT_TRUE(writeMetadataFixture(path("song.mp3"), "ID3"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    spotlight->answer = [](const QString&) -> std::optional<QVariantMap> {
        return QVariantMap{{platform::Spotlight::numberOfPagesAttribute, 3}};
    };
    platform::MediaInfo song;
    song.durationSeconds = 200;
    media->result = song;

    const std::pair<const char*, QStringList> cases[] = {
        {"picture.png", {"image-size", "image-color", "image-alpha"}},
        {"REPORT.PDF", {"pdf-pages", "pdf-encrypted"}},
        {"read.markdown", {"text-encoding", "text-lines", "text-words", "text-newline", "text-language"}},
        {"main.cpp", {"text-encoding", "text-lines", "text-words", "text-newline", "text-language"}},
        {"bundle.tgz", {"archive"}},
        {"plan.docx", {"office-pages"}},
        {"song.mp3", {"media-duration"}},
        {"blob.qqq", {}},
        {"folder", {}},
    };
    for (const auto& [name, expected] : cases) {
        const auto rows = Service::detailRows(url(QString::fromLatin1(name)), environment);
        ASSERT_TRUE(rows.has_value()) << name;
        QStringList ids;
        for (const auto& row : *rows)
            ids << row.id;
        EXPECT_EQ(ids, expected) << name;
    }
    EXPECT_EQ(serviceRowValue(*Service::detailRows(url("bundle.tgz"), environment), "archive"), "Archive contents aren't scanned in v1");
}

TEST_F(FinderDrawerMetadataServiceTest, FailuresAndCancellationArePassedOnAndNotCached)
{
    Service service(environment);
    ASSERT_TRUE(QFile::link(path("nowhere.txt"), path("dangling.txt")));
    const auto unreadable = QCoro::waitFor(service.snapshot(url("dangling.txt")));
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error().kind, FinderDrawerMetadataErrorKind::unreadable);

    ASSERT_TRUE(writeMetadataFixture(path("clip.wav"), "RIFF"));
    media->result = std::unexpected(QStringLiteral("moov atom not found"));
    const auto broken = QCoro::waitFor(service.snapshot(url("clip.wav")));
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().kind, FinderDrawerMetadataErrorKind::mediaLoadFailed);
    EXPECT_EQ(service.cachedSnapshotCount(), 0);
    platform::MediaInfo fixed;
    fixed.durationSeconds = 3;
    media->result = fixed;
    const auto retried = QCoro::waitFor(service.snapshot(url("clip.wav")));
    ASSERT_TRUE(retried.has_value()) << "the next request tries again";
    EXPECT_EQ(serviceRowValue(*retried, "media-duration"), "0:03");

    ASSERT_TRUE(writeMetadataFixture(path("a.txt"), "a"));
    const auto stopped = QCoro::waitFor(service.snapshot(url("a.txt"), [] { return true; }));
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind, FinderDrawerMetadataErrorKind::cancelled);
    // Cancelled after the detail rows: the second check.
    int asked = 0;
    const auto late = QCoro::waitFor(service.snapshot(url("a.txt"), [&] { return ++asked > 2; }));
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error().kind, FinderDrawerMetadataErrorKind::cancelled);
    EXPECT_EQ(service.cachedSnapshotCount(), 1) << "only the media file";
}

class FinderDrawerMetadataCacheTest : public FinderDrawerMetadataServiceTest {
public:
    void SetUp() override
    {
        FinderDrawerMetadataServiceTest::SetUp();
        ASSERT_TRUE(writeMetadataFixture(path("notes.txt"), "one two\n"));
        service = std::make_unique<Service>(environment);
    }
    FinderDrawerMetadataSnapshot take()
    {
        auto result = QCoro::waitFor(service->snapshot(url("notes.txt")));
        EXPECT_TRUE(result.has_value());
        return result.value_or(FinderDrawerMetadataSnapshot{});
    }
    std::unique_ptr<Service> service;
};

TEST_F(FinderDrawerMetadataCacheTest, AnUnchangedFileIsServedFromTheCache)
{
    const auto first = take();
    const int builds = spotlight->calls;
    ASSERT_TRUE(writeMetadataFixture(path("notes.txt.side"), "unrelated"));
    const auto second = take();
    EXPECT_EQ(second, first);
    EXPECT_EQ(spotlight->calls, builds) << "a hit reads nothing of the file's content";
    EXPECT_EQ(service->cachedSnapshotCount(), 1);
}

TEST_F(FinderDrawerMetadataCacheTest, AChangeOfAnyKeyFieldOrOfTheDefaultAppRebuilds)
{
    struct Change {
        const char* label;
        std::function<bool(FinderDrawerMetadataCacheTest&)> apply;
        bool needsTags;
    };
    const Change changes[] = {
        {"modification date",
         [](FinderDrawerMetadataCacheTest& t) {
             QFile file(t.path("notes.txt"));
             return file.open(QIODevice::ReadWrite)
                 && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
         },
         false},
        {"size",
         [](FinderDrawerMetadataCacheTest& t) {
             QFile file(t.path("notes.txt"));
             const QDateTime kept = QFileInfo(t.path("notes.txt")).lastModified();
             return file.open(QIODevice::Append) && file.write("three\n") == 6
                 && file.setFileTime(kept, QFileDevice::FileModificationTime);
         },
         false},
        {"tags",
         [](FinderDrawerMetadataCacheTest& t) {
             return platform::ExtendedAttributes::write(t.path("notes.txt"), platform::ExtendedAttributes::tagsName, "Red");
         },
         true},
        {"default application",
         [](FinderDrawerMetadataCacheTest& t) {
             t.setDefaultApp(QStringLiteral("Code Editor"));
             t.service->defaultApplicationsChanged();
             return true;
         },
         false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.label);
        if (change.needsTags && !supportsTags())
            continue;
        const auto before = take();
        const int builds = spotlight->calls;
        ASSERT_TRUE(change.apply(*this));
        const auto after = take();
        EXPECT_EQ(spotlight->calls, builds + 1) << "built again";
        EXPECT_NE(after, before);
        EXPECT_EQ(service->cachedSnapshotCount(), 1) << "the old key of the same path is dropped";
    }
    EXPECT_EQ(take().defaultApplicationName, "Code Editor");
}

TEST_F(FinderDrawerMetadataCacheTest, TheCacheIsBoundedAndDropsTheLeastRecentlyUsed)
{
    const int files = int(Service::cacheCapacity) + 1;
    for (int i = 0; i < files; ++i)
        ASSERT_TRUE(writeMetadataFixture(path(QStringLiteral("f%1.txt").arg(i)), "x"));
    for (int i = 0; i < files - 1; ++i)
        ASSERT_TRUE(QCoro::waitFor(service->snapshot(url(QStringLiteral("f%1.txt").arg(i)))).has_value());
    // f0 is used again, so f1 is now the oldest.
    ASSERT_TRUE(QCoro::waitFor(service->snapshot(url("f0.txt"))).has_value());
    ASSERT_TRUE(QCoro::waitFor(service->snapshot(url(QStringLiteral("f%1.txt").arg(files - 1)))).has_value());
    EXPECT_EQ(service->cachedSnapshotCount(), Service::cacheCapacity);

    int builds = spotlight->calls;
    ASSERT_TRUE(QCoro::waitFor(service->snapshot(url("f0.txt"))).has_value());
    EXPECT_EQ(spotlight->calls, builds) << "kept";
    ASSERT_TRUE(QCoro::waitFor(service->snapshot(url("f1.txt"))).has_value());
    EXPECT_EQ(spotlight->calls, builds + 1) << "dropped, so built again";
}

TEST_F(FinderDrawerMetadataCacheTest, TheAsynchronousSnapshotComesBackOnTheCallersThread)
{
    const auto blocking = take();
    auto task = [](Service& s, QUrl u) -> QCoro::Task<std::pair<FinderDrawerMetadataResult<FinderDrawerMetadataSnapshot>, QThread*>> {
        auto result = co_await s.snapshot(u);
        co_return std::make_pair(result, QThread::currentThread());
    };
    const auto [result, thread] = QCoro::waitFor(task(*service, url("notes.txt")));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, blocking);
    EXPECT_EQ(thread, QThread::currentThread());

    const auto folder = QCoro::waitFor(service->snapshot(QUrl::fromLocalFile(dir.path())));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->kind, "Folder");
}

TEST_F(FinderDrawerMetadataServiceTest, TheTimeOutBoundsTheWait)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> ended;
    auto endedFuture = ended.get_future();
    const auto slow = Service::withTimeout<int>(seconds(0.5), manualTime(), [released, &ended]() -> std::optional<int> {
        released.wait();
        ended.set_value();
        return 7;
    });
    EXPECT_FALSE(slow.has_value());
    EXPECT_EQ(sleeper.slept(), seconds(0.5)) << "waited exactly the time-out";
    EXPECT_EQ(endedFuture.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the operation still runs";
    release.set_value();
    endedFuture.wait();

    // A quick result is used, and the wait ends with it.
    const auto quick = Service::withTimeout<int>(seconds(60), environment, []() -> std::optional<int> { return 42; });
    EXPECT_EQ(quick, 42);
}

TEST_F(FinderDrawerMetadataServiceTest, ASlowIndexGivesNoSourceAndNoOfficeRows)
{
    ASSERT_TRUE(writeMetadataFixture(path("plan.docx"), "PK"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    spotlight->answer = [released](const QString&) -> std::optional<QVariantMap> {
        released.wait();
        return QVariantMap{{platform::Spotlight::titleAttribute, QStringLiteral("Plan")},
                           {platform::Spotlight::whereFromsAttribute, QStringLiteral("https://example.org/plan.docx")}};
    };
    const auto snapshot = Service::fullSnapshot(url("plan.docx"), manualTime());
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->source, "Created on This Mac");
    EXPECT_FALSE(hasSection(*snapshot, "type")) << "no office rows in time";
    EXPECT_EQ(sleeper.slept(), seconds(1.0)) << "two reads, half a second each";
    release.set_value();
    while (spotlight->calls < 2)
        QThread::yieldCurrentThread();
}

} // namespace
} // namespace quaymark
