#include "Services/Conversations/Claude/ClaudeSessionService.hpp"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quaymark {
namespace {

using Session = ClaudeSessionService::Session;

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(ClaudeSessionFiles, DecodesStrictAndTolerantKeys)
{
    struct Expected {
        QString cwd;
        double lastActivityAt;
        std::optional<QString> title;
        std::optional<QString> parent;
        std::optional<double> lastTurnEdgeAt;
        bool isArchived;
    };
    const struct {
        const char* json;
        std::optional<Expected> expected;
    } cases[] = {
        {R"({"sessionId":"s","cwd":"/c","originCwd":"/o","lastActivityAt":5,"createdAt":1})",
         Expected{"/o", 5, std::nullopt, std::nullopt, std::nullopt, false}},
        {R"({"sessionId":"s","createdAt":1700000000123})", Expected{"", 1700000000123.0, std::nullopt, std::nullopt, std::nullopt, false}},
        {R"({"sessionId":"s"})", Expected{"", 0, std::nullopt, std::nullopt, std::nullopt, false}},
        {R"({"sessionId":"s","title":"T","isArchived":null,"lastTurnEdgeAt":"soon"})",
         Expected{"", 0, QStringLiteral("T"), std::nullopt, std::nullopt, false}},
        {R"({"sessionId":"s","isArchived":true,"lastTurnEdgeAt":12.5})", Expected{"", 0, std::nullopt, std::nullopt, 12.5, true}},
        {R"({"sessionId":"s","spawnedFrom":{},"forkedFromSessionId":"fork"})",
         Expected{"", 0, std::nullopt, QStringLiteral("fork"), std::nullopt, false}},
        {R"({"sessionId":"s","spawnedFrom":{"sessionId":"spawn"},"forkedFromSessionId":"fork"})",
         Expected{"", 0, std::nullopt, QStringLiteral("spawn"), std::nullopt, false}},
        {R"({"sessionId":"s","spawnedFrom":{"sessionId":3},"forkedFromSessionId":"fork"})",
         Expected{"", 0, std::nullopt, QStringLiteral("fork"), std::nullopt, false}},
        {R"({"sessionId":"s","spawnedFrom":"x","forkedFromSessionId":4})", Expected{"", 0, std::nullopt, std::nullopt, std::nullopt, false}},
        // The origin folder wins, so a wrongly typed "cwd" beside it is never looked at.
        {R"({"sessionId":"s","originCwd":"/o","cwd":7})", Expected{"/o", 0, std::nullopt, std::nullopt, std::nullopt, false}},
        {R"({"sessionId":"s","title":5})", std::nullopt},
        {R"({"sessionId":"s","cwd":["/x"]})", std::nullopt},
        {R"({"sessionId":"s","lastActivityAt":"1"})", std::nullopt},
        {R"({"sessionId":"s","createdAt":true})", std::nullopt},
        {R"({"sessionId":"s","isArchived":"yes"})", std::nullopt},
        {R"({"sessionId":7})", std::nullopt},
        {R"({"title":"no id"})", std::nullopt},
        {R"(["sessionId"])", std::nullopt},
        {R"({"sessionId":"s")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto session = Session::decode(QByteArray(c.json));
        ASSERT_EQ(session.has_value(), c.expected.has_value());
        if (!session)
            continue;
        EXPECT_EQ(session->sessionId, QStringLiteral("s"));
        EXPECT_EQ(session->cwd, c.expected->cwd);
        EXPECT_EQ(session->lastActivityAt, c.expected->lastActivityAt);
        EXPECT_EQ(session->title, c.expected->title);
        EXPECT_EQ(session->parentSessionId, c.expected->parent);
        EXPECT_EQ(session->lastTurnEdgeAt, c.expected->lastTurnEdgeAt);
        EXPECT_EQ(session->isArchived, c.expected->isArchived);
    }
}

TEST(ClaudeSessionFiles, WalksSubfoldersAndSkipsHiddenAndOtherNames)
{
    QTemporaryDir home;
    const ClaudeSessionService service = ClaudeSessionService::forHome(home.path());
    EXPECT_TRUE(service.readSessions().isEmpty()); // no folder at all
    const QString root = service.sessionsDirectory();
    const auto session = [](const char* id) { return QByteArray(R"({"sessionId":")") + id + R"("})"; };
    writeText(root + "/acct/org/local_a.json", session("a"));
    writeText(root + "/local_b.json", session("b"));
    writeText(root + "/remote_c.json", session("c"));
    writeText(root + "/local_d.json.bak", session("d"));
    writeText(root + "/local_e.JSON", session("e"));
    writeText(root + "/.local_f.json", session("f"));
    writeText(root + "/.hidden/local_g.json", session("g"));
    writeText(root + "/local_h.json", "{ torn");
    // A pipe with a session's name is never opened (it would block the read).
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/local_pipe.json").constData(), 0600), 0);
    // A link back up the tree is not followed.
    ASSERT_TRUE(QFile::link(root, root + "/acct/loop"));

    QStringList ids;
    for (const Session& s : service.readSessions())
        ids.append(s.sessionId);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"a", "b"}));
    EXPECT_EQ(service.applicationSupportDirectory(), QFileInfo(root).path());
}

TEST(ClaudeSessionFiles, TheWalkEntersFolderLevelsUpToItsBoundAndNoDeeper)
{
    QTemporaryDir home;
    const ClaudeSessionService service = ClaudeSessionService::forHome(home.path());
    const auto nested = [&service](int levels) {
        QString folder = service.sessionsDirectory();
        for (int level = 0; level < levels; ++level)
            folder += QStringLiteral("/d");
        return folder;
    };
    const int bound = ClaudeSessionService::maximumWalkDepth;
    writeText(nested(bound) + "/local_at.json", R"({"sessionId":"at"})");
    writeText(nested(bound + 1) + "/local_past.json", R"({"sessionId":"past"})");

    QStringList ids;
    for (const Session& s : service.readSessions())
        ids.append(s.sessionId);
    EXPECT_EQ(ids, QStringList{"at"});
}

TEST(ClaudeSessionFiles, RepositorySlugFromTheOriginRemote)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        const char* config;
        std::optional<QString> slug;
    } cases[] = {
        {"ScpForm", "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = git@github.com:Owner/Repo.git\n", QStringLiteral("owner/repo")},
        {"WebForm", "[remote \"origin\"]\r\n  url=https://github.com/Some-Org/Tool\r\n", QStringLiteral("some-org/tool")},
        {"OtherRemoteOnly", "[remote \"upstream\"]\n\turl = git@github.com:a/b.git\n", std::nullopt},
        {"OtherHost", "[remote \"origin\"]\n\turl = git@gitlab.com:a/b.git\n", std::nullopt},
        {"OtherHostThenOurs",
         "[remote \"origin\"]\n\turl = git@gitlab.com:a/b.git\n\turl = https://github.com/c/d.git\n", QStringLiteral("c/d")},
        {"SinglePieceStopsTheSearch", "[remote \"origin\"]\n\turl = github.com\n\turl = https://github.com/c/d\n", std::nullopt},
        {"SectionEndsTheOrigin", "[remote \"origin\"]\n[branch \"main\"]\n\turl = https://github.com/c/d\n", std::nullopt},
        {"NoConfig", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(c.name);
        QDir().mkpath(folder);
        if (c.config)
            writeText(folder + "/.git/config", c.config);
        EXPECT_EQ(ClaudeSessionService::gitHubRepoSlug(folder), c.slug);
    }
    // Folders from the app's data that are not plain absolute paths are not read from.
    const QString plain = dir.filePath("ScpForm");
    EXPECT_FALSE(ClaudeSessionService::gitHubRepoSlug(QStringLiteral("ScpForm")));
    EXPECT_FALSE(ClaudeSessionService::gitHubRepoSlug(dir.filePath("OtherHost") + "/../ScpForm"));
    EXPECT_FALSE(ClaudeSessionService::gitHubRepoSlug(QString()));
    EXPECT_TRUE(ClaudeSessionService::gitHubRepoSlug(plain));
    // A pipe where the configuration should be is never opened.
    const QString piped = dir.filePath("Piped");
    QDir().mkpath(piped + "/.git");
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped + "/.git/config").constData(), 0600), 0);
    EXPECT_FALSE(ClaudeSessionService::gitHubRepoSlug(piped));
}

} // namespace
} // namespace quaymark
