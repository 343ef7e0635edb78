#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/System/InMemorySystemLog.hpp"
#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include <csignal>

namespace {

using quaymark::ManualClock;
using quaymark::MediaCommandTarget;
using quaymark::NowPlayingInfo;
using quaymark::NowPlayingProbeRoutes;
using quaymark::PlayerPlaybackMode;
using quaymark::ProbeSnapshot;
using quaymark::SerialQueue;

// ---- request lines

struct RequestCase {
    QStringList arguments;
    QString line;
};

class ProbeRequestLine : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ProbeRequestLine, PhrasesTheHostRouteRequest)
{
    EXPECT_EQ(NowPlayingProbeRoutes::perlRequest(GetParam().arguments), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProbeRequestLine,
    ::testing::Values(
        RequestCase{{"allowedBrowsers="}, "snapshot"},
        RequestCase{{"playbackMode", "listLoop", "system-player:org.example.Music", "allowedBrowsers="},
                    "playbackMode listLoop system-player:org.example.Music"},
        RequestCase{{"playbackMode", "off", "system-player:a"}, "playbackMode off system-player:a"},
        // Too short, or another word first: a plain read.
        RequestCase{{"playbackMode", "off"}, "snapshot"},
        RequestCase{{"PlaybackMode", "off", "system-player:a"}, "snapshot"},
        RequestCase{{}, "snapshot"}));

// ---- decoding

const char* const fullRecord =
    R"({"id":"app:org.example.Music","title":"Song","subtitle":"Artist · Album","source":"org.example.Music",)"
    R"("duration":200,"elapsed":12.5,"isPlaying":true,"playbackMode":"listShuffle","supportsSingleLoop":true,)"
    R"("supportsListLoop":false,"supportsListShuffle":true,"isSystemPrimary":true,"playbackRate":1,)"
    R"("sourceURL":"https:\/\/music.example\/t\/1","commandTargetBundleIdentifier":"org.example.Music","extra":[1]})";

QByteArray withItems(const QByteArray& records) { return "{\"items\":[" + records + "]}"; }

QByteArray recordWith(const QByteArray& replacedKey, const QByteArray& value)
{
    QByteArray record(fullRecord);
    const qsizetype at = record.indexOf("\"" + replacedKey + "\":");
    const qsizetype valueStart = at + replacedKey.size() + 3;
    qsizetype valueEnd = valueStart;
    int depth = 0;
    bool inString = false;
    for (; valueEnd < record.size(); ++valueEnd) {
        const char c = record[valueEnd];
        if (inString) {
            if (c == '\\')
                ++valueEnd;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && depth-- == 0)
            break;
        else if (c == ',' && depth == 0)
            break;
    }
    if (value.isNull()) {
        // Remove the key with the comma after (or before, for the last one).
        const bool last = record[valueEnd] == '}';
        return last ? record.left(at - 1) + record.mid(valueEnd) : record.left(at) + record.mid(valueEnd + 1);
    }
    return record.left(valueStart) + value + record.mid(valueEnd);
}

TEST(ProbeDecoding, ReadsEveryFieldOfARecord)
{
    const auto snapshots = NowPlayingProbeRoutes::decodeSnapshots(withItems(fullRecord));
    ASSERT_TRUE(snapshots);
    ASSERT_EQ(snapshots->size(), 1);
    const ProbeSnapshot& s = snapshots->first();
    EXPECT_EQ(s.id, QStringLiteral("app:org.example.Music"));
    EXPECT_EQ(s.title, QStringLiteral("Song"));
    EXPECT_EQ(s.subtitle, QStringLiteral("Artist · Album"));
    EXPECT_EQ(s.sourceURL, QStringLiteral("https://music.example/t/1"));
    EXPECT_DOUBLE_EQ(s.duration, 200);
    EXPECT_DOUBLE_EQ(s.elapsed, 12.5);
    EXPECT_TRUE(s.isPlaying);
    EXPECT_EQ(s.playbackMode, PlayerPlaybackMode::listShuffle);
    EXPECT_TRUE(s.supportsSingleLoop);
    EXPECT_FALSE(s.supportsListLoop);
    EXPECT_TRUE(s.supportsListShuffle);
    EXPECT_EQ(s.isSystemPrimary, true);
    EXPECT_EQ(s.playbackRate, 1.0);
    EXPECT_EQ(s.commandTargetBundleIdentifier, QStringLiteral("org.example.Music"));
    EXPECT_FALSE(s.artworkBase64);
}

struct DecodeCase {
    const char* name;
    QByteArray answer;
    std::optional<int> items; // nothing: the answer cannot be decoded
};

class ProbeDecodingCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ProbeDecodingCases, DecodesWholeAnswersOrNothing)
{
    const auto snapshots = NowPlayingProbeRoutes::decodeSnapshots(GetParam().answer);
    ASSERT_EQ(snapshots.has_value(), GetParam().items.has_value());
    if (snapshots) {
        EXPECT_EQ(snapshots->size(), *GetParam().items);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProbeDecodingCases,
    ::testing::Values(DecodeCase{"EmptyList", "{\"items\":[]}", 0},
                      DecodeCase{"TwoRecords", withItems(QByteArray(fullRecord) + "," + fullRecord), 2},
                      DecodeCase{"SingleRecordWithoutList", fullRecord, 1},
                      DecodeCase{"OptionalKeysAbsent",
                                 withItems(recordWith("id", {}).replace("\"isSystemPrimary\":true,", "")), 1},
                      DecodeCase{"MissingTitle", withItems(recordWith("title", {})), std::nullopt},
                      DecodeCase{"MissingDuration", withItems(recordWith("duration", {})), std::nullopt},
                      DecodeCase{"DurationAsText", withItems(recordWith("duration", "\"200\"")), std::nullopt},
                      DecodeCase{"PlayingAsNumber", withItems(recordWith("isPlaying", "1")), std::nullopt},
                      DecodeCase{"UnknownMode", withItems(recordWith("playbackMode", "\"repeat\"")), std::nullopt},
                      DecodeCase{"IdAsNumber", withItems(recordWith("id", "7")), std::nullopt},
                      DecodeCase{"OneBadRecordSpoilsAll", withItems(QByteArray(fullRecord) + "," + recordWith("title", "3")),
                                 std::nullopt},
                      DecodeCase{"NotJson", "items", std::nullopt},
                      DecodeCase{"Array", "[]", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the filter

ProbeSnapshot snapshot(QString title, QString subtitle = QStringLiteral("Artist"), QString source = QStringLiteral("Music"))
{
    ProbeSnapshot s;
    s.title = std::move(title);
    s.subtitle = std::move(subtitle);
    s.source = std::move(source);
    return s;
}

struct FilterCase {
    const char* name;
    ProbeSnapshot snapshot;
    bool kept;
};

ProbeSnapshot with(ProbeSnapshot s, const std::function<void(ProbeSnapshot&)>& change)
{
    change(s);
    return s;
}

class ProbeSnapshotFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ProbeSnapshotFilter, KeepsOnlyRealPlayers)
{
    const auto fake = [](const QString& source, const QString& text) {
        return source == QLatin1String("org.fake.Source") || text == QLatin1String("fake text");
    };
    EXPECT_EQ(NowPlayingProbeRoutes::keeps(GetParam().snapshot, fake), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Snapshots, ProbeSnapshotFilter,
    ::testing::Values(
        FilterCase{"TitledItem", snapshot("Song"), true},
        FilterCase{"EmptyIdentifierOfThePlaceholder", with(snapshot("Song"), [](auto& s) { s.id = "empty"; }), false},
        FilterCase{"BlankTitle", snapshot(" \n "), false},
        FilterCase{"UntitledPlaceholder", snapshot(" 暂无标题 "), false},
        FilterCase{"PlayingAudioPlaceholder", snapshot("Song", "正在播放音频"), false},
        FilterCase{"TitleIsTheSourceFolded", snapshot("ＭÜSIC  app", "x", "music\tapp"), false},
        FilterCase{"TitleDiffersFromSource", snapshot("Music Two", "x", "Music"), true},
        // Evidence of content keeps even a placeholder title.
        FilterCase{"DurationIsEvidence", with(snapshot("暂无标题"), [](auto& s) { s.duration = 1; }), true},
        FilterCase{"ElapsedIsEvidence", with(snapshot(""), [](auto& s) { s.elapsed = 0.5; }), true},
        FilterCase{"ArtworkIsEvidence", with(snapshot(""), [](auto& s) { s.artworkBase64 = "AAAA"; }), true},
        FilterCase{"RemoteURLIsEvidence", with(snapshot(""), [](auto& s) { s.sourceURL = "https://x.example/a"; }), true},
        FilterCase{"FileURLIsEvidence", with(snapshot(""), [](auto& s) { s.sourceURL = "file:///music/a.mp3"; }), true},
        FilterCase{"ApplicationFileIsNot", with(snapshot(""), [](auto& s) { s.sourceURL = "file:///Apps/Music.APP"; }), false},
        FilterCase{"FakeSource", snapshot("Song", "x", "org.fake.Source"), false},
        FilterCase{"FakeSubtitle", snapshot("Song", "fake text"), false},
        FilterCase{"FakeIdentifier", with(snapshot("Song"), [](auto& s) { s.id = "org.fake.Source"; }), false},
        FilterCase{"FakeEvenWithEvidence", with(snapshot("fake text"), [](auto& s) { s.duration = 10; }), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- conversion

QString pngBase64()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

TEST(ProbeSnapshotInfo, FillsTheItemAndItsFallbacks)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    ProbeSnapshot s = snapshot("Song");
    s.isPlaying = true;
    s.duration = 100;
    s.elapsed = 7;
    s.artworkBase64 = pngBase64();
    s.sourceURL = "https://music.example/1";
    s.commandTargetBundleIdentifier = " org.example.Music ";

    const NowPlayingInfo first = NowPlayingProbeRoutes::info(s, QStringLiteral("system"), now);
    EXPECT_EQ(first.id, QStringLiteral("system"));
    EXPECT_TRUE(first.isSystemPrimary);
    EXPECT_DOUBLE_EQ(first.playbackRate, 1.0);
    ASSERT_TRUE(first.artwork);
    EXPECT_EQ(first.artwork->size(), QSize(4, 3));
    EXPECT_EQ(first.sourceURL, QUrl(QStringLiteral("https://music.example/1")));
    EXPECT_EQ(first.elapsedSampledAt, now);
    ASSERT_TRUE(first.commandTarget.asSystemNowPlaying());
    // The identifier goes on exactly as the probe gave it.
    EXPECT_EQ(first.commandTarget.asSystemNowPlaying()->bundleIdentifier, QStringLiteral(" org.example.Music "));

    s.isPlaying = false;
    s.id = "app:org.example.Music";
    s.artworkBase64 = pngBase64().insert(8, QLatin1Char('\n'));
    s.commandTargetBundleIdentifier = "  ";
    const NowPlayingInfo later = NowPlayingProbeRoutes::info(s, QStringLiteral("player-1"), now);
    EXPECT_EQ(later.id, QStringLiteral("app:org.example.Music"));
    EXPECT_FALSE(later.isSystemPrimary);
    EXPECT_DOUBLE_EQ(later.playbackRate, 0.0);
    EXPECT_FALSE(later.artwork) << "artwork with a line break is not strict base64";
    EXPECT_FALSE(later.commandTarget.asSystemNowPlaying());

    s.isSystemPrimary = false;
    s.playbackRate = 0.5;
    s.artworkBase64 = QString::fromLatin1(QByteArray("not an image").toBase64());
    const NowPlayingInfo stated = NowPlayingProbeRoutes::info(s, QStringLiteral("system"), now);
    EXPECT_FALSE(stated.isSystemPrimary);
    EXPECT_DOUBLE_EQ(stated.playbackRate, 0.5);
    EXPECT_FALSE(stated.artwork);
}

// ---- routes, with stand-in programs

class ProbeRoutesFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QString script(const QString& name, const QString& body)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    int lines(const QString& name)
    {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(file.readAll().count('\n'));
    }
    std::unique_ptr<NowPlayingProbeRoutes> makeRoutes(NowPlayingProbeRoutes::Options options)
    {
        options.hostColdTimeout = 0.3;
        options.toolColdTimeout = 5;
        options.oneShotTimeout = 0.5;
        options.log = log;
        return std::make_unique<NowPlayingProbeRoutes>(std::move(options), queue, clock);
    }
    template <typename F>
    auto onQueue(F job)
    {
        return queue->submit(std::move(job)).result();
    }

    QTemporaryDir folder;
    ManualClock clock;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>(QStringLiteral("test.routes"));
    std::shared_ptr<quaymark::platform::InMemorySystemLog> log = std::make_shared<quaymark::platform::InMemorySystemLog>();
};

const QString answerOne = QStringLiteral(
    R"({"items":[{"title":"From tool","subtitle":"A","source":"org.example.Music","duration":10,"elapsed":1,"isPlaying":true,)"
    R"("playbackMode":"off","supportsSingleLoop":false,"supportsListLoop":false,"supportsListShuffle":false}]})");

TEST_F(ProbeRoutesFixture, HostRouteIsGivenUpAfterThreeMissesInARow)
{
    NowPlayingProbeRoutes::Options options;
    // A host that counts its requests and never answers.
    options.perl = script("perl", QStringLiteral("while read l; do echo \"$l\" >> '%1'; done").arg(folder.filePath("host")));
    options.library = script("lib.so", "");
    options.tool = script("tool", QStringLiteral("if [ \"$1\" = serve ]; then while read l; do echo '%1'; done; fi").arg(answerOne));
    auto routes = makeRoutes(options);
    for (int request = 1; request <= 4; ++request) {
        const auto items = onQueue([&] { return routes->probeItems({QStringLiteral("allowedBrowsers=")}); });
        ASSERT_TRUE(items) << request;
        ASSERT_EQ(items->size(), 1);
        EXPECT_EQ(items->first().title, QStringLiteral("From tool"));
        EXPECT_EQ(items->first().id, QStringLiteral("system"));
        EXPECT_EQ(lines("host"), std::min(request, 3)) << request;
        EXPECT_EQ(onQueue([&] { return routes->perlFailureCount(); }), std::min(request, 3));
    }
    QStringList messages;
    for (const auto& line : log->lines())
        messages << line.message;
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Quaymark 播放探针 perl 通道失败 1 次，本次改走 swift 兜底"),
                                     QStringLiteral("Quaymark 播放探针 perl 通道失败 2 次，本次改走 swift 兜底"),
                                     QStringLiteral("Quaymark 播放探针 perl 通道失败 3 次，本次改走 swift 兜底")}));
    onQueue([&] { routes.reset(); return 0; });
}

TEST_F(ProbeRoutesFixture, AnswerOnTheHostRouteResetsTheMissCount)
{
    NowPlayingProbeRoutes::Options options;
    // Silent for its first two starts, answering from the third on.
    options.perl = script("perl", QStringLiteral("echo >> '%1'; [ $(wc -l < '%1') -ge 3 ] || exec sleep 60; "
                                                 "while read l; do echo '{\"items\":[]}'; done")
                                      .arg(folder.filePath("starts")));
    options.library = script("lib.so", "");
    auto routes = makeRoutes(options);
    EXPECT_FALSE(onQueue([&] { return routes->probeItems({QStringLiteral("allowedBrowsers=")}); }));
    EXPECT_FALSE(onQueue([&] { return routes->probeItems({QStringLiteral("allowedBrowsers=")}); }));
    EXPECT_EQ(onQueue([&] { return routes->perlFailureCount(); }), 2);
    const auto answered = onQueue([&] { return routes->probeItems({QStringLiteral("allowedBrowsers=")}); });
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->isEmpty());
    EXPECT_EQ(onQueue([&] { return routes->perlFailureCount(); }), 0);
    onQueue([&] { routes.reset(); return 0; });
}

TEST_F(ProbeRoutesFixture, MissingLibraryGoesToTheToolAndModeRequestsRunItOnce)
{
    NowPlayingProbeRoutes::Options options;
    options.perl = script("perl", QStringLiteral("echo >> '%1'").arg(folder.filePath("host")));
    options.library = folder.filePath("absent.so");
    options.tool = script("tool", QStringLiteral("echo \"$*\" >> '%1'; if [ \"$1\" = serve ]; then while read l; do echo '%2'; done; "
                                                 "else echo '%2'; fi")
                                      .arg(folder.filePath("tool-runs"), answerOne));
    auto routes = makeRoutes(options);
    ASSERT_TRUE(onQueue([&] { return routes->probeItems({QStringLiteral("allowedBrowsers=")}); }));
    ASSERT_TRUE(onQueue([&] { return routes->probeItems({QStringLiteral("allowedBrowsers=")}); }));
    const QStringList mode{QStringLiteral("playbackMode"), QStringLiteral("listLoop"), QStringLiteral("system-player:a"),
                           QStringLiteral("allowedBrowsers=")};
    const auto afterMode = onQueue([&] { return routes->probeItems(mode); });
    ASSERT_TRUE(afterMode);
    EXPECT_EQ(afterMode->first().title, QStringLiteral("From tool"));
    EXPECT_EQ(lines("host"), 0);
    QFile runs(folder.filePath("tool-runs"));
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    // One persistent child for both plain reads, one run for the mode change.
    EXPECT_EQ(runs.readAll(), QByteArray("serve allowedBrowsers=\nplaybackMode listLoop system-player:a allowedBrowsers=\n"));
    onQueue([&] { routes.reset(); return 0; });
}

TEST_F(ProbeRoutesFixture, StuckOneShotRunIsKilledAtItsTimeOut)
{
    NowPlayingProbeRoutes::Options options;
    options.tool = script("tool", QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(folder.filePath("pid")));
    auto routes = makeRoutes(options);
    const QStringList mode{QStringLiteral("playbackMode"), QStringLiteral("off"), QStringLiteral("system-player:a")};
    EXPECT_FALSE(onQueue([&] { return routes->runProbe(mode); }));
    QFile pid(folder.filePath("pid"));
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t stuck = static_cast<pid_t>(pid.readAll().trimmed().toInt());
    ASSERT_GT(stuck, 0);
    EXPECT_NE(::kill(stuck, 0), 0) << "the stuck run is still there";
}

struct OneShotCase {
    const char* name;
    const char* body;
    std::optional<QByteArray> answer;
};

class ProbeOneShotRuns : public ProbeRoutesFixture, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(ProbeOneShotRuns, AnswerIsTheOutputOfASuccessfulRun)
{
    NowPlayingProbeRoutes::Options options;
    options.tool = script("tool", QString::fromUtf8(GetParam().body));
    auto routes = makeRoutes(options);
    EXPECT_EQ(onQueue([&] { return routes->runProbe({QStringLiteral("playbackMode"), QStringLiteral("off"), QStringLiteral("x")}); }),
              GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Runs, ProbeOneShotRuns,
                         ::testing::Values(OneShotCase{"Success", "echo '{\"items\":[]}'", QByteArray("{\"items\":[]}")},
                                           OneShotCase{"FailureStatus", "echo '{\"items\":[]}'; exit 3", std::nullopt},
                                           OneShotCase{"Killed", "kill -9 $$", std::nullopt},
                                           OneShotCase{"EmptyOutput", "true", QByteArray()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeInstalledFiles, AreFoundOnlyBesideTheExecutable)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("lib")));
    const QString bin = root.filePath(QStringLiteral("bin"));
    EXPECT_TRUE(NowPlayingProbeRoutes::installedLibrary(bin).isEmpty());
    EXPECT_TRUE(NowPlayingProbeRoutes::installedTool(bin).isEmpty());
    QFile library(root.filePath(QStringLiteral("lib/libQuaymarkMediaProbe.so")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.close();
    QFile tool(root.filePath(QStringLiteral("bin/QuaymarkMediaProbeTool")));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    // Not executable yet.
    EXPECT_TRUE(NowPlayingProbeRoutes::installedTool(bin).isEmpty());
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(NowPlayingProbeRoutes::installedLibrary(bin), QDir::cleanPath(library.fileName()));
    EXPECT_EQ(NowPlayingProbeRoutes::installedTool(bin), QDir::cleanPath(tool.fileName()));
    EXPECT_TRUE(NowPlayingProbeRoutes::installedLibrary(QString()).isEmpty());
}

TEST(ProbeInstalledFiles, AreFoundInTheInstalledLayoutUnderAPrefix)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    for (const char* folder : {"bin", "lib/quaymark", "libexec/quaymark"})
        ASSERT_TRUE(QDir(prefix.path()).mkpath(QLatin1String(folder)));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    QFile library(prefix.filePath(QStringLiteral("lib/quaymark/libQuaymarkMediaProbe.so")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.close();
    QFile tool(prefix.filePath(QStringLiteral("libexec/quaymark/QuaymarkMediaProbeTool")));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(NowPlayingProbeRoutes::installedLibrary(bin), QDir::cleanPath(library.fileName()));
    EXPECT_EQ(NowPlayingProbeRoutes::installedTool(bin), QDir::cleanPath(tool.fileName()));
}

} // namespace
