#include "ProbeServer.hpp"
#include "ScriptedMediaRemote.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <deque>
#include <thread>
#include <unistd.h>

using namespace quaymark::probe;
using namespace quaymark::probe::testing;
using Function = MediaRemote::Function;

namespace {

class ScriptedInput final : public LineInput {
public:
    explicit ScriptedInput(std::deque<std::string> lines) : m_lines(std::move(lines)) {}
    std::optional<std::string> readLine() override
    {
        if (m_lines.empty())
            return std::nullopt;
        std::string line = std::move(m_lines.front());
        m_lines.pop_front();
        return line;
    }

private:
    std::deque<std::string> m_lines;
};

QJsonArray itemsOf(const std::string& line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().value("items").toArray();
}

class ServerTest : public ::testing::Test {
protected:
    ScriptedMediaRemote remote;
    ImpatientTiming timing;
    RecordingLineOutput output;
    ManualDelayedQueue queue;
    ProbeServer server{remote, timing, output};

    void addPlayingClient(const std::string& bundle, const std::string& title)
    {
        remote.clients.push_back({bundle, bundle, "Player", 100,
                                  infoOf({{info_key::title, InfoString{title}}, {info_key::playbackRate, InfoNumber{1}}})});
    }
};

TEST_F(ServerTest, AnswersEveryLineOnceAndInOrder)
{
    addPlayingClient("com.example.player", "Track 0");
    int listing = 0;
    remote.onListClients = [&] { remote.clients[0].info->insert_or_assign(info_key::title, InfoString{"Track " + std::to_string(++listing)}); };
    ScriptedInput input({"", "snapshot", "hello", "playbackMode off", "playbackMode  off system-player:x", "\r"});
    server.serve(input);
    const auto lines = output.lines();
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QJsonArray items = itemsOf(lines[i]);
        ASSERT_EQ(items.size(), 1) << lines[i];
        EXPECT_EQ(items.at(0).toObject().value("title").toString().toStdString(), "Track " + std::to_string(i + 1));
    }
}

TEST_F(ServerTest, NothingPlayingAnswersTheEmptyList)
{
    EXPECT_EQ(server.answer("snapshot"), emptyAnswer);
    remote.primaryInfo = InfoDictionary{}; // a primary dictionary without content
    EXPECT_EQ(server.answer("snapshot"), emptyAnswer);
}

TEST_F(ServerTest, ClientsAllFilteredOutAnswerEmptyWithoutReadingThePrimaryItem)
{
    remote.clients.push_back({"fake", "com.finetuneapp.finetune", "FineTune", 1, infoOf({{info_key::title, InfoString{"Mix"}}})});
    remote.clients.push_back({"named", "org.example", "X", 2, infoOf({{info_key::title, InfoString{"finetune"}}})});
    remote.clients.push_back({"bysubtitle", "org.example.b", "X", 3,
                              infoOf({{info_key::title, InfoString{"Song"}}, {info_key::artist, InfoString{"FINETUNE"}}})});
    remote.clients.push_back({"empty", "org.example.c", "", 4, InfoDictionary{}});
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Primary"}}});
    EXPECT_EQ(server.answer("snapshot"), emptyAnswer);
    EXPECT_EQ(remote.count("getNowPlayingInfo"), 0);
}

TEST_F(ServerTest, PrimaryItemAnswersWhenThereAreNoClients)
{
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Primary"}}});
    remote.nowPlayingApplication = "org.example.Player";
    const QJsonArray items = itemsOf(server.answer("snapshot"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toObject().value("id").toString(), "system");
    EXPECT_EQ(items.at(0).toObject().value("commandTargetBundleIdentifier").toString(), "org.example.Player");
}

struct ModeRequestCase {
    const char* name;
    std::string line;
    std::vector<std::string> calls; // repeat and shuffle calls, in order
    bool looksUpNowPlaying;
};

class PlaybackModeRequests : public ServerTest, public ::testing::WithParamInterface<ModeRequestCase> {};

TEST_P(PlaybackModeRequests, ApplyOnlyToTheNowPlayingAppAndPauseAfterwards)
{
    const ModeRequestCase& c = GetParam();
    addPlayingClient("com.apple.Music", "Song");
    remote.nowPlayingApplication = "com.apple.Music";
    const std::string answer = server.answer(c.line);
    std::vector<std::string> calls;
    for (const std::string& call : remote.calls()) {
        if (call.starts_with("set"))
            calls.push_back(call);
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(remote.count("getNowPlayingApplicationDisplayID") > 0, c.looksUpNowPlaying);
    EXPECT_EQ(timing.sleeps, c.calls.empty() ? std::vector<double>{} : std::vector<double>{playbackModeSettleSeconds});
    // The answer is a snapshot either way, taken after the calls.
    EXPECT_EQ(itemsOf(answer).size(), 1);
    EXPECT_EQ(remote.calls().back(), "getNowPlayingInfoForClient com.apple.Music 1");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PlaybackModeRequests,
    ::testing::Values(
        ModeRequestCase{"Off", "playbackMode off system-player:com.apple.Music", {"setRepeatMode 1", "setShuffleMode 1"}, true},
        ModeRequestCase{"SingleLoopUpperCaseTarget", "playbackMode singleLoop system-player:COM.APPLE.MUSIC",
                        {"setShuffleMode 1", "setRepeatMode 2"}, true},
        ModeRequestCase{"ListLoop", "playbackMode listLoop system-player:com.apple.Music allowedBrowsers=",
                        {"setShuffleMode 1", "setRepeatMode 3"}, true},
        ModeRequestCase{"ListShuffle", "playbackMode listShuffle system-player:com.apple.Music\r",
                        {"setRepeatMode 1", "setShuffleMode 3"}, true},
        ModeRequestCase{"OtherApp", "playbackMode listLoop system-player:com.spotify.client", {}, true},
        ModeRequestCase{"UnknownMode", "playbackMode repeatAll system-player:com.apple.Music", {}, true},
        ModeRequestCase{"ModeIsCaseSensitive", "playbackMode SingleLoop system-player:com.apple.Music", {}, true},
        ModeRequestCase{"DoubleSpace", "playbackMode  singleLoop system-player:com.apple.Music", {}, false},
        ModeRequestCase{"TwoFields", "playbackMode singleLoop", {}, false},
        ModeRequestCase{"EmptyTarget", "playbackMode off system-player:", {}, false},
        ModeRequestCase{"TargetWithoutPrefix", "playbackMode off com.apple.Music", {}, false}),
    [](const ::testing::TestParamInfo<ModeRequestCase>& info) { return std::string(info.param.name); });

TEST_F(ServerTest, ModeIsNotAppliedWithoutNowPlayingAppOrSetters)
{
    addPlayingClient("com.apple.Music", "Song");
    const std::string line = "playbackMode off system-player:com.apple.Music";
    server.answer(line); // no now-playing application known
    remote.nowPlayingApplication = "com.apple.Music";
    remote.missing = {Function::SetShuffleMode};
    server.answer(line);
    remote.missing = {};
    remote.nowPlayingApplicationDelivery = Delivery::Never;
    server.answer(line);
    for (const std::string& call : remote.calls())
        EXPECT_FALSE(call.starts_with("set")) << call;
    EXPECT_TRUE(timing.sleeps.empty());
}

TEST_F(ServerTest, EventLineMayComeBetweenRequestAndAnswer)
{
    addPlayingClient("com.example.player", "Before");
    server.startNotifications(queue);
    EXPECT_EQ(remote.count("register"), 1);
    // While the request lists the clients, the track changes and the watch's check runs.
    bool changing = false;
    remote.onListClients = [&] {
        if (changing)
            return;
        changing = true;
        remote.clients[0].info->insert_or_assign(info_key::title, InfoString{"After"});
        remote.post(notification_name::infoDidChange);
        queue.advance(firstCheckDelaySeconds);
        changing = false;
    };
    ScriptedInput input({"snapshot"});
    server.serve(input);
    const auto lines = output.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], changedEvent);
    EXPECT_EQ(itemsOf(lines[1]).at(0).toObject().value("title").toString(), "After");
}

class WatchTest : public ServerTest {
protected:
    int checks() const { return remote.count("getNowPlayingClients"); }
    std::size_t events() const
    {
        std::size_t n = 0;
        for (const std::string& line : output.lines())
            n += line == changedEvent;
        return n;
    }
};

TEST_F(WatchTest, BurstCostsAtMostTwoChecksAndTwoEvents)
{
    addPlayingClient("com.example.player", "Song");
    server.startNotifications(queue);
    ASSERT_EQ(checks(), 1); // the first signature, before any request
    int title = 0;
    remote.onListClients = [&] { remote.clients[0].info->insert_or_assign(info_key::title, InfoString{std::to_string(++title)}); };
    for (int i = 0; i < 20; ++i) {
        remote.post(i % 2 ? notification_name::isPlayingDidChange : notification_name::playerInfoDidChange);
        queue.advance(0.015);
    }
    queue.advance(2.0);
    EXPECT_EQ(checks(), 3);
    EXPECT_EQ(events(), 2u);
    // A notification after the window opens a new one.
    remote.post(notification_name::applicationDidChange);
    queue.advance(2.0);
    EXPECT_EQ(checks(), 5);
    EXPECT_EQ(events(), 4u);
}

TEST_F(WatchTest, UnchangedSignatureOrOtherNotificationsWriteNothing)
{
    addPlayingClient("com.example.player", "Song");
    server.startNotifications(queue);
    remote.post("someOtherNotification");
    queue.advance(2.0);
    EXPECT_EQ(checks(), 1);
    remote.clients[0].info->insert_or_assign(info_key::elapsedTime, InfoNumber{30}); // progress only
    remote.post(notification_name::infoDidChange);
    queue.advance(2.0);
    EXPECT_EQ(checks(), 3);
    EXPECT_EQ(events(), 0u);
    EXPECT_TRUE(output.lines().empty());
}

TEST_F(WatchTest, PrimaryItemAloneNeverMakesAnEvent)
{
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Primary"}}});
    server.startNotifications(queue);
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Changed"}}});
    remote.post(notification_name::infoDidChange);
    queue.advance(2.0);
    EXPECT_EQ(events(), 0u);
    EXPECT_EQ(remote.count("getNowPlayingInfo"), 0);
}

TEST_F(WatchTest, ServiceWithoutRegistrationHasNoWatch)
{
    remote.missing = {Function::RegisterForNowPlayingNotifications};
    server.startNotifications(queue);
    EXPECT_EQ(remote.count("register"), 0);
    EXPECT_EQ(checks(), 0);
}

TEST(DescriptorLineOutput, LinesFromTwoThreadsNeverInterleave)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    DescriptorLineOutput output(fds[1]);
    constexpr int linesPerWriter = 60;
    const std::string answer = R"({"items":[)" + std::string(100000, 'a') + "]}";
    std::string received;
    std::thread reader([&] {
        char chunk[65536];
        ssize_t count = 0;
        while ((count = ::read(fds[0], chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<std::size_t>(count));
    });
    std::thread events([&] {
        for (int i = 0; i < linesPerWriter; ++i)
            output.writeLine(changedEvent);
    });
    for (int i = 0; i < linesPerWriter; ++i)
        output.writeLine(answer);
    events.join();
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    int answers = 0;
    int changed = 0;
    std::size_t start = 0;
    while (start < received.size()) {
        const std::size_t feed = received.find('\n', start);
        ASSERT_NE(feed, std::string::npos);
        const std::string line = received.substr(start, feed - start);
        if (line == changedEvent)
            ++changed;
        else
            EXPECT_TRUE(line == answer) << "a line was split";
        answers += line == answer;
        start = feed + 1;
    }
    EXPECT_EQ(answers, linesPerWriter);
    EXPECT_EQ(changed, linesPerWriter);
}

TEST(DescriptorLineInput, ReadsLinesCapsLongOnesAndKeepsTheLastUnterminated)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "snapshot\r\n\nplaybackMode off system-player:" + std::string(maximumRequestLineBytes + 10, 'x')
                             + "\nlast";
    std::thread writer([&] {
        std::string_view rest = text;
        while (!rest.empty()) {
            const ssize_t count = ::write(fds[1], rest.data(), rest.size());
            if (count <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
        ::close(fds[1]);
    });
    DescriptorLineInput input(fds[0]);
    std::vector<std::optional<std::string>> lines;
    for (int i = 0; i < 5; ++i)
        lines.push_back(input.readLine());
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(lines, (std::vector<std::optional<std::string>>{"snapshot\r", "", "", "last", std::nullopt}));
}

} // namespace
