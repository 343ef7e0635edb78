#include "MprisMediaRemote.hpp"
#include "NowPlayingReader.hpp"
#include "ScriptedMediaRemote.hpp"
#include "SessionFileMediaRemote.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

using namespace quaymark::probe;
using namespace quaymark::probe::testing;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

std::string fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
}

class ArtworkFiles : public ::testing::Test {
protected:
    QTemporaryDir folder;
};

TEST_F(ArtworkFiles, ReadsOnlySmallRegularLocalFiles)
{
    ASSERT_TRUE(folder.isValid());
    const QString cover = folder.filePath(QStringLiteral("cover é 1.png"));
    writeFile(cover, QByteArray("PNGDATA"));
    const QString big = folder.filePath(QStringLiteral("big.png"));
    writeFile(big, QByteArray(101, 'b'));
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    EXPECT_EQ(readArtworkFile(fileUrl(cover), 100), "PNGDATA");
    EXPECT_EQ(readArtworkFile("file://localhost" + QUrl::fromLocalFile(cover).path(QUrl::FullyEncoded).toStdString(), 100),
              "PNGDATA");
    EXPECT_EQ(readArtworkFile(fileUrl(big), 100), std::nullopt);
    EXPECT_EQ(readArtworkFile(fileUrl(big), 101)->size(), 101u);
    // A named pipe would block a plain read; a folder is no image.
    EXPECT_EQ(readArtworkFile(fileUrl(pipe), 100), std::nullopt);
    EXPECT_EQ(readArtworkFile(fileUrl(folder.path()), 100), std::nullopt);
    EXPECT_EQ(readArtworkFile(fileUrl(folder.filePath(QStringLiteral("missing.png"))), 100), std::nullopt);
    // Never the network, never a name relative to the working folder, no broken escapes.
    EXPECT_EQ(readArtworkFile("https://example.com/cover.png", 100), std::nullopt);
    EXPECT_EQ(readArtworkFile("file:cover.png", 100), std::nullopt);
    EXPECT_EQ(readArtworkFile("file:///tmp/%zz", 100), std::nullopt);
    EXPECT_EQ(readArtworkFile("file:///tmp/a%00b", 100), std::nullopt);
}

class SessionsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("sessions.json"));
    }
    void write(const QByteArray& text) { writeFile(path, text); }

    QTemporaryDir folder;
    QString path;
    ImpatientTiming timing;
};

TEST_F(SessionsFile, ClientsAndPrimaryFollowTheFile)
{
    write(R"({"mediaSessions":[
        {"bundleIdentifier":"com.example.paused","name":"Paused","pid":5,"title":"Quiet","playing":false},
        {"bundleIdentifier":"com.example.radio","name":"Radio","pid":6,"title":"News","artist":"Desk",
         "duration":60,"elapsed":10,"playing":true,"url":"/srv/news.mp3","mode":"listLoop","listShuffle":true}]})");
    SessionFileMediaRemote remote(QFile::encodeName(path).toStdString(), [this] { return timing.wallTime; });
    NowPlayingReader reader(remote, timing);
    const auto clients = reader.allClientSnapshots();
    ASSERT_TRUE(clients && clients->size() == 2);
    EXPECT_EQ((*clients)[0].id, "app:com.example.paused");
    EXPECT_FALSE((*clients)[0].isPlaying);
    EXPECT_EQ((*clients)[1].subtitle, "Desk");
    EXPECT_EQ((*clients)[1].sourceURL, "file:///srv/news.mp3");
    EXPECT_EQ((*clients)[1].elapsed, 10);

    // The playing session is the primary one, with its modes.
    auto primary = reader.primarySnapshots();
    ASSERT_EQ(primary.size(), 1u);
    EXPECT_EQ(primary[0].source, "Radio");
    EXPECT_EQ(primary[0].commandTargetBundleIdentifier, "com.example.radio");
    EXPECT_EQ(primary[0].playbackMode, PlaybackMode::ListLoop);
    EXPECT_TRUE(primary[0].supportsSingleLoop && primary[0].supportsListLoop && primary[0].supportsListShuffle);

    // Mode changes hold in memory for the primary player.
    remote.setShuffleMode(shuffleModeOn);
    primary = reader.primarySnapshots();
    ASSERT_EQ(primary.size(), 1u);
    EXPECT_EQ(primary[0].playbackMode, PlaybackMode::ListShuffle);

    // The file is read again on every request.
    write(R"({"mediaSessions":[]})");
    EXPECT_EQ(reader.allClientSnapshots(), std::vector<ProbeItem>{});
    EXPECT_TRUE(reader.primarySnapshots().empty());
}

TEST_F(SessionsFile, PlayingTrackAdvancesFromWhenItWasFirstSeen)
{
    write(R"({"mediaSessions":[{"bundleIdentifier":"com.example.p","title":"T","elapsed":10,"duration":100,"playing":true},
                               {"bundleIdentifier":"com.example.q","title":"U","elapsed":10,"duration":100,"playing":false}]})");
    double fileClock = 1000;
    SessionFileMediaRemote remote(QFile::encodeName(path).toStdString(), [&] { return fileClock; });
    NowPlayingReader reader(remote, timing);
    timing.wallTime = 1000;
    ASSERT_EQ(reader.allClientSnapshots()->at(0).elapsed, 10);
    fileClock = timing.wallTime = 1030;
    auto items = *reader.allClientSnapshots();
    EXPECT_EQ(items.at(0).elapsed, 40);
    EXPECT_EQ(items.at(1).elapsed, 10); // paused
    // A new track starts from its own elapsed time.
    write(R"({"mediaSessions":[{"bundleIdentifier":"com.example.p","title":"V","elapsed":0,"duration":100,"playing":true}]})");
    fileClock = timing.wallTime = 1040;
    EXPECT_EQ(reader.allClientSnapshots()->at(0).elapsed, 0);
    fileClock = timing.wallTime = 1045;
    EXPECT_EQ(reader.allClientSnapshots()->at(0).elapsed, 5);
}

TEST_F(SessionsFile, SessionsWithoutModesSupportNone)
{
    write(R"({"mediaSessions":[{"bundleIdentifier":"com.example.p","title":"T","playing":true}]})");
    SessionFileMediaRemote remote(QFile::encodeName(path).toStdString());
    NowPlayingReader reader(remote, timing);
    remote.setRepeatMode(repeatModeOne);
    const auto primary = reader.primarySnapshots();
    ASSERT_EQ(primary.size(), 1u);
    EXPECT_EQ(primary[0].playbackMode, PlaybackMode::Off);
    EXPECT_FALSE(primary[0].supportsSingleLoop || primary[0].supportsListLoop || primary[0].supportsListShuffle);
}

TEST_F(SessionsFile, UnreadableFilesGiveNoSessions)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"NotJson", "{mediaSessions"},
        {"SessionsNotAList", R"({"mediaSessions":{}})"},
        {"TooLarge", R"({"mediaSessions":[{"title":"T","playing":true}],"pad":")"
                         + QByteArray(static_cast<qsizetype>(maximumSessionFileBytes), 'x') + "\"}"},
    };
    for (const auto& [name, text] : cases) {
        write(text);
        SessionFileMediaRemote remote(QFile::encodeName(path).toStdString());
        NowPlayingReader reader(remote, timing);
        EXPECT_EQ(reader.allClientSnapshots(), std::vector<ProbeItem>{}) << name;
    }
    SessionFileMediaRemote relative("sessions.json");
    NowPlayingReader reader(relative, timing);
    EXPECT_EQ(reader.allClientSnapshots(), std::vector<ProbeItem>{});
}

TEST_F(SessionsFile, EntryThatChangedSinceTheListingIsLeftOut)
{
    write(R"({"mediaSessions":[{"bundleIdentifier":"com.example.a","title":"A","playing":true}]})");
    SessionFileMediaRemote remote(QFile::encodeName(path).toStdString());
    std::vector<NowPlayingClient> clients;
    remote.getNowPlayingClients([&](std::vector<NowPlayingClient> list) { clients = std::move(list); });
    ASSERT_EQ(clients.size(), 1u);
    write(R"({"mediaSessions":[{"bundleIdentifier":"com.example.b","title":"B","playing":true}]})");
    std::optional<InfoDictionary> info = InfoDictionary{};
    remote.getNowPlayingInfoForClient(clients[0], {}, 1, [&](std::optional<InfoDictionary> answer) { info = std::move(answer); });
    EXPECT_FALSE(info);
}

} // namespace
