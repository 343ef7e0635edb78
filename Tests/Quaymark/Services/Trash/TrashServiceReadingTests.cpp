#include "Services/Trash/TrashCommandResultPolicy.hpp"
#include "Services/Trash/TrashInfoParser.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/Trash/TrashSummaryFormatter.hpp"
#include "Simulated/FileManager/SimulatedFinder.hpp"
#include "Support/Formatting.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;
using platform::PermissionStatus;

namespace trash_reading_tests {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class StoredPermissions final : public platform::Permissions {
public:
    explicit StoredPermissions(PermissionStatus automation) : automation(automation) {}
    PermissionStatus status(platform::PrivacyPermission) const override { return PermissionStatus::Allowed; }
    PermissionStatus automationStatus(const QString& target) const override
    {
        ++reads;
        return target == platform::fileManagerBundleIdentifier ? automation : PermissionStatus::Unknown;
    }
    PermissionStatus automation;
    mutable int reads = 0;
};

FullDiskAccessSnapshot snapshot(FullDiskAccessEffectiveState state)
{
    FullDiskAccessSnapshot sample;
    sample.effectiveState = state;
    return sample;
}

TEST(TrashCommandResultPolicy, ResolvesTheExitStatusAndTheNotAuthorisedNumber)
{
    struct Case {
        int status;
        const char* error;
        TrashCommandResult expected;
    };
    const Case cases[] = {
        {0, "", TrashCommandResult::succeeded},
        {0, "execution error: Not authorized to send Apple events to Finder. (-1743)", TrashCommandResult::succeeded},
        {1, "execution error: Not authorized to send Apple events to Finder. (-1743)", TrashCommandResult::finderPermissionDenied},
        {1, "error:-1743", TrashCommandResult::finderPermissionDenied},
        {1, "the sender is not authorised -1743.", TrashCommandResult::finderPermissionDenied},
        {1, "-1743", TrashCommandResult::finderPermissionDenied},
        {1, "(-17430) and 21743", TrashCommandResult::failed},
        {1, "error 1743", TrashCommandResult::failed},
        {1, "range 5-1743", TrashCommandResult::failed},
        {1, "-- -1743x", TrashCommandResult::finderPermissionDenied},
        {1, "syntax error (-2741)", TrashCommandResult::failed},
        {1, "", TrashCommandResult::failed},
        {-9, "-1743", TrashCommandResult::finderPermissionDenied},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrashCommandResultPolicy::resolve(c.status, QString::fromUtf8(c.error)), c.expected) << c.status << " " << c.error;
}

TEST(TrashInfoParser, ReadsTheCountAndByteLines)
{
    struct Case {
        const char* output;
        std::optional<std::pair<int, qint64>> expected;
    };
    const Case cases[] = {
        {"3\n1200", std::pair{3, qint64(1200)}},
        {"  3  \n  1200  \n", std::pair{3, qint64(1200)}},
        {"3\r\n1200\r\n", std::pair{3, qint64(1200)}},
        {"3\n\n1200", std::pair{3, qint64(1200)}},
        {"2\n1.5E+3", std::pair{2, qint64(1500)}},
        {"2\n2.5", std::pair{2, qint64(3)}},
        {"2\n9223372036854775807", std::pair{2, std::numeric_limits<qint64>::max()}},
        {"0\n0", std::pair{0, qint64(0)}},
        {"3\u2028" "12", std::pair{3, qint64(12)}},
        {"3", std::nullopt},
        {"3\n1200\n5", std::nullopt},
        {"3\n   \n1200", std::nullopt},
        {"-1\n1200", std::nullopt},
        {"3\n-1200", std::nullopt},
        {"3\n-1.5E+3", std::nullopt},
        {"3\nlots", std::nullopt},
        {"three\n1200", std::nullopt},
        {"3\n9.3E+18", std::nullopt},
        {"3\ninf", std::nullopt},
        {"3\nnan", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = TrashInfoParser::parse(QString::fromUtf8(c.output));
        ASSERT_EQ(info.has_value(), c.expected.has_value()) << c.output;
        if (info) {
            EXPECT_EQ(info->itemCount, c.expected->first) << c.output;
            EXPECT_EQ(info->totalBytes, c.expected->second) << c.output;
        }
    }
}

TEST(TrashSummaryFormatter, ChoosesThePermissionTheCountOrTheCountAndSize)
{
    struct Case {
        TrashInfo info;
        bool unavailable;
        bool includesEmptySize;
        QString expected;
    };
    const Case cases[] = {
        {{0, 0}, false, false, QStringLiteral("0 Items")},
        {{0, 0}, false, true, QStringLiteral("0 Items · ") + Formatting::byteCount(0)},
        {{3, 1500}, false, false, QStringLiteral("3 Items · ") + Formatting::byteCount(1500)},
        {{3, 1500}, true, false, QStringLiteral("Allow Access for Details")},
        {{0, 0}, true, true, QStringLiteral("Allow Access for Details")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrashSummaryFormatter::text(c.info, c.unavailable, c.includesEmptySize), c.expected) << c.expected.toStdString();
    EXPECT_EQ(Formatting::byteCount(1500), QStringLiteral("1.5 kB"));
}

TEST(TrashFinderScripts, AreSentAsWritten)
{
    const QStringList listing{
        "const finder = Application('Finder');",
        "const urls = finder.trash.items.url();",
        "const names = finder.trash.items.name();",
        "const sizes = finder.trash.items.size();",
        "JSON.stringify(urls.map((url, index) => ({",
        "    url: url, name: names[index],",
        "    bytes: typeof sizes[index] === 'number' && isFinite(sizes[index]) ? sizes[index] : null",
        "})));",
    };
    EXPECT_EQ(TrashService::finderListingScript, listing.join('\n'));
    EXPECT_EQ(TrashService::finderListingScript.size(), 333);
    const QStringList summary{
        "tell application \"Finder\"",
        "    set trashItems to items of trash",
        "    set totalBytes to 0",
        "    repeat with trashItem in trashItems",
        "        if class of trashItem is folder then",
        QString::fromUtf8("            -- Finder 不直接给文件夹大小，只批量读取文件夹里的全部项目。"),
        "            set nestedSizes to size of every item of entire contents of trashItem",
        "            repeat with nestedSize in nestedSizes",
        "                set itemBytes to contents of nestedSize",
        "                if itemBytes is not missing value then",
        "                    set totalBytes to totalBytes + itemBytes",
        "                end if",
        "            end repeat",
        "        else",
        "            set itemBytes to size of trashItem",
        "            if itemBytes is not missing value then",
        "                set totalBytes to totalBytes + itemBytes",
        "            end if",
        "        end if",
        "    end repeat",
        "    return ((count of trashItems) as text) & linefeed & (totalBytes as text)",
        "end tell",
    };
    EXPECT_EQ(TrashService::finderSummaryScript, summary.join('\n'));
}

TEST(TrashListingAnswer, KeepsTheGoodEntriesAndDropsTheBadOnes)
{
    struct Case {
        const char* name;
        const char* output;
        std::optional<QStringList> kept; // names in the answer's order; none: the answer is refused
    };
    const Case cases[] = {
        {"empty array", "[]", QStringList{}},
        {"null size", R"([{"url":"file:///t/files/Folder","name":"Folder","bytes":null}])", QStringList{"Folder"}},
        {"missing size", R"([{"url":"file:///t/files/a","name":"a"}])", QStringList{"a"}},
        {"extra keys", R"([{"url":"file:///t/files/a","name":"a","bytes":4,"kind":"x"}])", QStringList{"a"}},
        {"empty name dropped", R"([{"url":"file:///t/files/a","name":"","bytes":1},{"url":"file:///t/files/b","name":"b","bytes":1}])",
         QStringList{"b"}},
        {"negative size dropped", R"([{"url":"file:///t/files/a","name":"a","bytes":-1},{"url":"file:///t/files/b","name":"b"}])",
         QStringList{"b"}},
        {"fractional size dropped", R"([{"url":"file:///t/files/a","name":"a","bytes":1.5},{"url":"file:///t/files/b","name":"b"}])",
         QStringList{"b"}},
        {"text size dropped", R"([{"url":"file:///t/files/a","name":"a","bytes":"4"},{"url":"file:///t/files/b","name":"b"}])",
         QStringList{"b"}},
        {"huge size dropped", R"([{"url":"file:///t/files/a","name":"a","bytes":1e19},{"url":"file:///t/files/b","name":"b"}])",
         QStringList{"b"}},
        {"bare path dropped", R"([{"url":"/t/files/a","name":"a"},{"url":"file:///t/files/b","name":"b"}])", QStringList{"b"}},
        {"web url dropped", R"([{"url":"https://example.org/a","name":"a"},{"url":"file:///t/files/b","name":"b"}])",
         QStringList{"b"}},
        {"missing url dropped", R"([{"name":"a"},{"url":"file:///t/files/b","name":"b"}])", QStringList{"b"}},
        {"not an object dropped", R"([3,"x",null,{"url":"file:///t/files/b","name":"b"}])", QStringList{"b"}},
        {"repeated url dropped", R"([{"url":"file:///t/files/a","name":"a"},{"url":"file:///t/files/a","name":"again"}])",
         QStringList{"a"}},
        {"error text", "execution error: Finder got an error: AppleEvent timed out. (-1712)", std::nullopt},
        {"object", R"({"url":"file:///t/files/a","name":"a"})", std::nullopt},
        {"truncated", R"([{"url":"file:///t/files/a","name":"a"})", std::nullopt},
        {"nested too deep", R"([{"url":"file:///t/files/a","name":"a","more":[[1]]}])", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto entries = TrashService::parseListedEntries(QString::fromUtf8(c.output));
        ASSERT_EQ(entries.has_value(), c.kept.has_value()) << c.name;
        if (!entries)
            continue;
        QStringList names;
        for (const auto& entry : *entries)
            names.append(entry.name);
        EXPECT_EQ(names, *c.kept) << c.name;
    }
    const auto sized = TrashService::parseListedEntries(R"([{"url":"file:///t/files/My%20File","name":"My File","bytes":1200}])");
    ASSERT_TRUE(sized && sized->size() == 1);
    EXPECT_EQ(sized->at(0).bytes, 1200);
    EXPECT_EQ(sized->at(0).url.toLocalFile(), "/t/files/My File");
    EXPECT_EQ(TrashService::parseListedEntries(R"([{"url":"file:///t/files/F","name":"F","bytes":null}])")->at(0).bytes, std::nullopt);
}

TEST(TrashListingAnswer, ItemsSortByNameAndReadTheirFactsFromTheFiles)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString files = root.filePath("Trash/files");
    put(files + "/File 1", "1");
    put(root.filePath("Trash/info/File 1.trashinfo"), "[Trash Info]\nPath=/home/a/File 1\nDeletionDate=2026-12-19T15:42:31\n");
    QDir().mkpath(files + "/file 2");
    const auto url = [&](const QString& name) { return QUrl::fromLocalFile(files + "/" + name).toString(QUrl::FullyEncoded); };
    const QString answer = QStringLiteral(R"([{"url":"%1","name":"File 10","bytes":5},{"url":"%2","name":"file 2","bytes":null},)"
                                          R"({"url":"%3","name":"File 1","bytes":1}])")
                               .arg(url("File 10"), url("file 2"), url("File 1"));
    const auto items = TrashService::parseItems(answer);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3);
    EXPECT_EQ(items->at(0).name, "File 1");
    EXPECT_EQ(items->at(1).name, "file 2");
    EXPECT_EQ(items->at(2).name, "File 10");
    EXPECT_EQ(items->at(0).deletedAt, QDateTime(QDate(2026, 12, 19), QTime(15, 42, 31)));
    EXPECT_TRUE(items->at(0).modificationDate.has_value());
    EXPECT_TRUE(items->at(1).isDirectory);
    EXPECT_EQ(items->at(1).bytes, std::nullopt);
    // Gone between the answer and the fact read: listed, a file with no dates.
    EXPECT_FALSE(items->at(2).isDirectory);
    EXPECT_FALSE(items->at(2).modificationDate.has_value());
    EXPECT_EQ(items->at(2).bytes, 5);
}

class TrashReadRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        put(files() + "/report.pdf", QByteArray(40, 'x'));
        put(files() + "/photos/a.jpg", QByteArray(10, 'x'));
    }
    QString files() const { return root.filePath("home/Trash/files"); }
    TrashService::ReadSources sources(const platform::Permissions* permissions, platform::FileManagerScripting* finder) const
    {
        TrashService::ReadSources read;
        read.userTrash = files();
        read.permissions = permissions;
        read.finder = finder;
        return read;
    }
    QTemporaryDir root;
};

TEST_F(TrashReadRoutes, TheSourceFollowsFullDiskAccessAndTheStoredAutomationDecision)
{
    enum class Expect { twoItems, unavailable, failed };
    struct Case {
        const char* name;
        FullDiskAccessEffectiveState access;
        PermissionStatus automation;      // as stored for the listing to read
        PermissionStatus finderAnswers;   // what the file manager finds when it is scripted
        bool stalled;
        Expect expected;
        int scriptsRun;
    };
    using S = FullDiskAccessEffectiveState;
    using P = PermissionStatus;
    const Case cases[] = {
        {"read from the folders", S::effective, P::Denied, P::Denied, false, Expect::twoItems, 0},
        {"read from the folders, finder stuck", S::effective, P::Allowed, P::Allowed, true, Expect::twoItems, 0},
        {"finder allowed", S::unavailable, P::Allowed, P::Allowed, false, Expect::twoItems, 1},
        {"finder needs a restart", S::needsRestart, P::Allowed, P::Allowed, false, Expect::twoItems, 1},
        {"never asked", S::unavailable, P::NotDetermined, P::Allowed, false, Expect::unavailable, 0},
        {"denied", S::unavailable, P::Denied, P::Allowed, false, Expect::unavailable, 0},
        {"unknown", S::unavailable, P::Unknown, P::Allowed, false, Expect::unavailable, 0},
        {"refused when tried", S::unavailable, P::Allowed, P::Denied, false, Expect::unavailable, 1},
        {"finder stuck", S::unavailable, P::Allowed, P::Allowed, true, Expect::failed, 1},
    };
    for (const Case& c : cases) {
        const StoredPermissions stored(c.automation);
        const auto finderSide = std::make_shared<StoredPermissions>(c.finderAnswers);
        platform::SimulatedFinder finder([this] { return QStringList{files()}; }, finderSide);
        finder.setStalled(c.stalled);
        const TrashItemsReadResult result = TrashService::items(snapshot(c.access), sources(&stored, &finder));
        switch (c.expected) {
        case Expect::twoItems:
            ASSERT_TRUE(result.list()) << c.name;
            ASSERT_EQ(result.list()->size(), 2) << c.name;
            EXPECT_EQ(result.list()->at(0).name, "photos") << c.name;
            EXPECT_TRUE(result.list()->at(0).isDirectory) << c.name;
            EXPECT_EQ(result.list()->at(1).bytes, 40) << c.name;
            break;
        case Expect::unavailable:
            EXPECT_TRUE(result.isUnavailable()) << c.name;
            break;
        case Expect::failed:
            EXPECT_TRUE(result.isFailed()) << c.name;
            break;
        }
        EXPECT_EQ(finder.runs().size(), c.scriptsRun) << c.name;
        if (c.access == S::effective) {
            EXPECT_EQ(stored.reads, 0) << c.name << ": the automation decision is not consulted";
        }
        if (!finder.runs().isEmpty()) {
            EXPECT_EQ(finder.runs().first().language, "JavaScript") << c.name;
            EXPECT_EQ(finder.runs().first().script, TrashService::finderListingScript) << c.name;
            EXPECT_EQ(finder.runs().first().timeout, TrashService::finderListingTimeout) << c.name;
        }
    }
}

TEST_F(TrashReadRoutes, ANeverCreatedTrashIsEmptyAndAnUnreadableOneFails)
{
    const StoredPermissions stored(PermissionStatus::Allowed);
    TrashService::ReadSources read = sources(&stored, nullptr);
    read.userTrash = root.filePath("nobody/Trash/files");
    const auto none = TrashService::items(snapshot(FullDiskAccessEffectiveState::effective), read);
    ASSERT_TRUE(none.list());
    EXPECT_TRUE(none.list()->isEmpty());
    if (::geteuid() != 0) {
        ::chmod(QFile::encodeName(files()).constData(), 0);
        const auto locked = TrashService::items(snapshot(FullDiskAccessEffectiveState::effective), sources(&stored, nullptr));
        ::chmod(QFile::encodeName(files()).constData(), 0700);
        EXPECT_TRUE(locked.isFailed());
    }
}

TEST_F(TrashReadRoutes, AStuckCommandEndsFailedAtItsTimeOutAndNoCommandWaitsWithoutBound)
{
    const auto allowed = std::make_shared<StoredPermissions>(PermissionStatus::Allowed);
    platform::SimulatedFinder finder([this] { return QStringList{files()}; }, allowed);
    finder.setStalled(true);
    const auto stuck = TrashService::runFinderCommand(&finder, TrashService::finderSummaryScript, "AppleScript", Duration(30));
    EXPECT_EQ(stuck, (TrashService::FinderCommandOutcome{TrashCommandResult::failed, {}}));
    finder.setStalled(false);
    const auto unbounded = TrashService::runFinderCommand(&finder, TrashService::finderSummaryScript, "AppleScript", std::nullopt);
    EXPECT_EQ(unbounded.result, TrashCommandResult::succeeded);
    EXPECT_EQ(finder.runs().last().timeout, TrashService::finderCommandLongestWait);
    EXPECT_EQ(TrashService::runFinderCommand(nullptr, "x", "AppleScript", seconds(1)).result, TrashCommandResult::failed);
    const auto unknown = TrashService::runFinderCommand(&finder, "tell application \"Finder\" to frobnicate", "AppleScript", seconds(1));
    EXPECT_EQ(unknown, (TrashService::FinderCommandOutcome{TrashCommandResult::failed, {}}));
}

TEST_F(TrashReadRoutes, TheSummaryComesFromTheFoldersOrFromTheFileManager)
{
    // A sparse gigabyte: the file manager writes that total as a real in exponent form.
    QFile huge(files() + "/disk.img");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(1) << 30));
    huge.close();
    const qint64 total = 40 + 10 + (qint64(1) << 30);
    const auto allowed = std::make_shared<StoredPermissions>(PermissionStatus::Allowed);
    platform::SimulatedFinder finder([this] { return QStringList{files()}; }, allowed);

    const auto direct = TrashService::finderInfo(snapshot(FullDiskAccessEffectiveState::effective), seconds(1.5), sources(allowed.get(), &finder));
    ASSERT_TRUE(direct.info);
    EXPECT_EQ(direct.result, TrashCommandResult::succeeded);
    EXPECT_EQ(direct.info->itemCount, 3);
    EXPECT_EQ(direct.info->totalBytes, total);
    EXPECT_TRUE(finder.runs().isEmpty());

    const auto scripted = TrashService::finderInfo(snapshot(FullDiskAccessEffectiveState::unavailable), seconds(1.5), sources(allowed.get(), &finder));
    ASSERT_TRUE(scripted.info);
    EXPECT_EQ(scripted.result, TrashCommandResult::succeeded);
    EXPECT_EQ(scripted.info->itemCount, 3);
    EXPECT_EQ(scripted.info->totalBytes, total);
    ASSERT_EQ(finder.runs().size(), 1);
    EXPECT_EQ(finder.runs().first().script, TrashService::finderSummaryScript);
    EXPECT_EQ(finder.runs().first().language, "AppleScript");

    const auto denied = std::make_shared<StoredPermissions>(PermissionStatus::Denied);
    platform::SimulatedFinder refusing([this] { return QStringList{files()}; }, denied);
    const auto refused = TrashService::finderInfo(snapshot(FullDiskAccessEffectiveState::unavailable), seconds(1.5), sources(denied.get(), &refusing));
    EXPECT_FALSE(refused.info);
    EXPECT_EQ(refused.result, TrashCommandResult::finderPermissionDenied);
}

TEST(TrashVolumeFolders, AVolumeTrashIsTheStickySharedFolderOrTheUsersOwn)
{
    const QString uid = QString::number(::getuid());
    struct Case {
        const char* name;
        std::function<void(const QString& top)> make;
        QStringList expected; // relative to the volume's top folder
    };
    const auto folder = [](const QString& path, mode_t mode) {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
    };
    const Case cases[] = {
        {"sticky shared folder",
         [&](const QString& top) {
             folder(top + "/.Trash", 01777);
             folder(top + "/.Trash/" + uid + "/files", 0700);
         },
         {".Trash/" + uid + "/files"}},
        {"shared folder not sticky",
         [&](const QString& top) {
             folder(top + "/.Trash", 0777);
             folder(top + "/.Trash/" + uid + "/files", 0700);
         },
         {}},
        {"shared folder is a link",
         [&](const QString& top) {
             folder(top + "/real", 01777);
             folder(top + "/real/" + uid + "/files", 0700);
             QFile::link(top + "/real", top + "/.Trash");
         },
         {}},
        {"own folder", [&](const QString& top) { folder(top + "/.Trash-" + uid + "/files", 0700); }, {".Trash-" + uid + "/files"}},
        {"own folder is a link",
         [&](const QString& top) {
             folder(top + "/elsewhere/files", 0700);
             QFile::link(top + "/elsewhere", top + "/.Trash-" + uid);
         },
         {}},
        {"both",
         [&](const QString& top) {
             folder(top + "/.Trash", 01777);
             folder(top + "/.Trash/" + uid + "/files", 0700);
             folder(top + "/.Trash-" + uid + "/files", 0700);
         },
         {".Trash/" + uid + "/files", ".Trash-" + uid + "/files"}},
        {"none", [](const QString&) {}, {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        c.make(top.path());
        QDir().mkpath(top.filePath("home/Trash/files"));
        QStringList expected{top.filePath("home/Trash/files")};
        for (const QString& relative : c.expected)
            expected.append(top.filePath(relative));
        EXPECT_EQ(TrashService::existingDirectories({top.path(), top.path()}, top.filePath("home/Trash/files")), expected) << c.name;
        if (QFileInfo(top.filePath(".Trash")).isDir() && !QFileInfo(top.filePath(".Trash")).isSymLink())
            ::chmod(QFile::encodeName(top.filePath(".Trash")).constData(), 0700);
    }
}

} // namespace trash_reading_tests
