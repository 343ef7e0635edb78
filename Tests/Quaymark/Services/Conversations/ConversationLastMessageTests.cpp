#include "Services/Conversations/ConversationLastMessage.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace quaymark {
namespace {

// A home folder the tests fill with only the keys the readers look at.
struct LastMessageHome {
    QTemporaryDir temporary;
    QString home = QDir::cleanPath(temporary.path());

    QString write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = home + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
    static QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }
    static QByteArray lines(const QList<QJsonObject>& objects)
    {
        QByteArray text;
        for (const QJsonObject& object : objects)
            text += json(object) + '\n';
        return text;
    }
};

// ---- tail reading -----------------------------------------------------------------------------

TEST(ConversationLastMessageTail, KeepsTheFirstLineUpToTheTailSizeAndDropsItBeyond)
{
    LastMessageHome h;
    const QString small = h.write(QStringLiteral("small.jsonl"), "first\n\n\nsecond\n");
    EXPECT_EQ(ConversationLastMessage::tailLines(small), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    QByteArray exact = "first\n" + QByteArray(ConversationLastMessage::tailByteCount - 6 - 5, 'x') + "\nlast";
    ASSERT_EQ(exact.size(), ConversationLastMessage::tailByteCount);
    EXPECT_EQ(ConversationLastMessage::tailLines(h.write(QStringLiteral("exact.jsonl"), exact)).first(), QStringLiteral("first"));

    const QByteArray longer = "first\n" + exact;
    const QStringList tail = ConversationLastMessage::tailLines(h.write(QStringLiteral("longer.jsonl"), longer));
    ASSERT_EQ(tail.size(), 2);
    EXPECT_EQ(tail.last(), QStringLiteral("last"));
}

TEST(ConversationLastMessageTail, SkipsACharacterCutByTheSeekButRefusesInvalidText)
{
    LastMessageHome h;
    // The tail starts on the second byte of a three-byte character.
    const QByteArray euro = "\xE2\x82\xAC";
    QByteArray cut = "head\n";
    const qint64 characters = ConversationLastMessage::tailByteCount / 3 + 10;
    for (qint64 i = 0; i < characters; ++i)
        cut += euro;
    cut += "\nlast\n";
    while ((cut.size() - ConversationLastMessage::tailByteCount - 5) % 3 != 1)
        cut.insert(5, 'h');
    EXPECT_EQ(ConversationLastMessage::tailLines(h.write(QStringLiteral("cut.jsonl"), cut)), QStringList{QStringLiteral("last")});

    EXPECT_TRUE(ConversationLastMessage::tailLines(h.write(QStringLiteral("bad.jsonl"), "okay\nstill okay\n\xFF\xFE\n")).isEmpty());
    EXPECT_TRUE(ConversationLastMessage::tailLines(h.home + QStringLiteral("/missing.jsonl")).isEmpty());
}

// ---- text helpers -----------------------------------------------------------------------------

struct LastMessageCleanedCase {
    QString input;
    std::optional<QString> expected;
};

class ConversationLastMessageCleaned : public ::testing::TestWithParam<LastMessageCleanedCase> {};

TEST_P(ConversationLastMessageCleaned, StripsMarkdownMarksAndSpacing)
{
    EXPECT_EQ(ConversationLastMessage::cleaned(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConversationLastMessageCleaned,
    ::testing::Values(LastMessageCleanedCase{QStringLiteral("**Done**: see `main.cpp`"), QStringLiteral("Done: see main.cpp")},
                      LastMessageCleanedCase{QStringLiteral("```cpp\nint x = 1;\n```\nok"), QStringLiteral("cpp int x = 1; ok")},
                      LastMessageCleanedCase{QStringLiteral("## Title\r\n\n  body \t text\u2028end"), QStringLiteral("Title body text end")},
                      LastMessageCleanedCase{QStringLiteral(" \n\t "), std::nullopt},
                      LastMessageCleanedCase{QStringLiteral("``` ** ` ##"), std::nullopt},
                      LastMessageCleanedCase{QString(250, u'a'), QString(200, u'a')},
                      // A character of several code points counts once and is never split.
                      LastMessageCleanedCase{QString(199, u'a') + QStringLiteral("\U0001F44D\U0001F3FDb"),
                                  QString(199, u'a') + QStringLiteral("\U0001F44D\U0001F3FD")}));

TEST(ConversationLastMessageTexts, JoinsTheItemsOfTheTypeAndRefusesOtherShapes)
{
    const auto item = [](const char* type, const char* text) {
        return QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("text"), QString::fromLatin1(text)}};
    };
    const QString type = QStringLiteral("text");
    EXPECT_EQ(ConversationLastMessage::texts(QJsonArray{item("text", "one"), item("tool_use", "no"), item("text", "two")}, type),
              QStringLiteral("one two"));
    EXPECT_EQ(ConversationLastMessage::texts(QJsonArray{item("tool_result", "no")}, type), std::nullopt);
    EXPECT_EQ(ConversationLastMessage::texts(QJsonArray{item("text", "one"), QJsonValue(3)}, type), std::nullopt);
    EXPECT_EQ(ConversationLastMessage::texts(QJsonValue(QString()), type), QString());
    EXPECT_EQ(ConversationLastMessage::texts(QJsonValue(7), type), std::nullopt);
    EXPECT_EQ(ConversationLastMessage::texts(QJsonObject{}, type), std::nullopt);
}

TEST(ConversationLastMessageUserText, LeavesOutTheBoilerplateTheAppsAdd)
{
    const auto user = [](const QString& text) { return ConversationLastMessage::userText(QJsonValue(text)); };
    EXPECT_EQ(user(QStringLiteral("  please **fix** it  ")), QStringLiteral("please fix it"));
    EXPECT_EQ(user(QStringLiteral("  <command-name>/clear</command-name>")), std::nullopt);
    EXPECT_EQ(user(QStringLiteral("Files mentioned by the user: a.txt")), std::nullopt);
    EXPECT_EQ(user(QStringLiteral("Files mentioned by the user: a.txt\nMy request for Dived: rename it")),
              QStringLiteral("rename it"));
    EXPECT_EQ(user(QStringLiteral("My request for Dived:   <tag>")), std::nullopt);
}

// ---- Claude -----------------------------------------------------------------------------------

QJsonObject lastMessageClaudeLine(const char* type, const QJsonValue& content, bool isMeta = false)
{
    QJsonObject line{{QStringLiteral("type"), QString::fromLatin1(type)},
                     {QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}}};
    if (isMeta)
        line.insert(QStringLiteral("isMeta"), true);
    return line;
}

QJsonArray lastMessageItems(const char* type, const char* text)
{
    return QJsonArray{QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("text"), QString::fromUtf8(text)}}};
}

struct LastMessageClaudeCase {
    const char* name;
    QJsonObject session;               // besides cwd and cliSessionId
    QList<QJsonObject> transcript;     // oldest first
    std::optional<QString> expected;
};

class ConversationLastMessageClaude : public ::testing::TestWithParam<LastMessageClaudeCase> {};

TEST_P(ConversationLastMessageClaude, PrefersTheNewestAssistantTextThenTheStoredSummariesThenTheUser)
{
    const LastMessageClaudeCase& c = GetParam();
    LastMessageHome h;
    QJsonObject session = c.session;
    session.insert(QStringLiteral("cwd"), QStringLiteral("/Users/me/My Project"));
    session.insert(QStringLiteral("cliSessionId"), QStringLiteral("cli-1"));
    h.write(QStringLiteral(".config/Claude/claude-code-sessions/acct/org/local_s1.json"), h.json(session));
    h.write(QStringLiteral(".claude/projects/-Users-me-My-Project/cli-1.jsonl"), h.lines(c.transcript));
    EXPECT_EQ(ConversationLastMessage::claudeLastMessage(h.home, QStringLiteral("local_s1")), c.expected) << c.name;
}

const QJsonObject lastMessageClaudeSummaries{
    {QStringLiteral("turnWrapUp"), QJsonObject{{QStringLiteral("description"), QStringLiteral("Wrapped **up**")}}},
    {QStringLiteral("postTurnSummary"), QJsonObject{{QStringLiteral("status_detail"), QStringLiteral("Status detail")}}}};

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, ConversationLastMessageClaude,
    ::testing::Values(
        LastMessageClaudeCase{"older assistant text beats newer user lines and tool results",
                   lastMessageClaudeSummaries,
                   {lastMessageClaudeLine("assistant", lastMessageItems("text", "The **answer**")), lastMessageClaudeLine("user", QStringLiteral("thanks")),
                    lastMessageClaudeLine("user", lastMessageItems("tool_result", "output")),
                    lastMessageClaudeLine("assistant", lastMessageItems("tool_use", "call"))},
                   QStringLiteral("The answer")},
        LastMessageClaudeCase{"no assistant text: the wrap-up description",
                   lastMessageClaudeSummaries,
                   {lastMessageClaudeLine("user", QStringLiteral("question"))},
                   QStringLiteral("Wrapped up")},
        LastMessageClaudeCase{"no wrap-up: the status detail",
                   QJsonObject{{QStringLiteral("postTurnSummary"), lastMessageClaudeSummaries.value(QStringLiteral("postTurnSummary"))},
                               {QStringLiteral("turnWrapUp"), QJsonObject{{QStringLiteral("description"), 5}}}},
                   {lastMessageClaudeLine("user", QStringLiteral("question"))},
                   QStringLiteral("Status detail")},
        LastMessageClaudeCase{"only user lines: the newest one that is not meta",
                   QJsonObject{},
                   {lastMessageClaudeLine("user", QStringLiteral("older")), lastMessageClaudeLine("user", QStringLiteral("newest real")),
                    lastMessageClaudeLine("user", QStringLiteral("<local-command-stdout>")),
                    lastMessageClaudeLine("user", QStringLiteral("meta text"), true)},
                   QStringLiteral("newest real")},
        LastMessageClaudeCase{"nothing usable", QJsonObject{}, {lastMessageClaudeLine("system", QStringLiteral("x"))}, std::nullopt}));

TEST(ConversationLastMessageClaudeFiles, RefusesTranscriptNamesThatLeaveTheProjectsFolder)
{
    LastMessageHome h;
    // Planted where "../../secret" would lead from the project folder.
    h.write(QStringLiteral(".claude/secret.jsonl"), h.lines({lastMessageClaudeLine("assistant", lastMessageItems("text", "secret text"))}));
    for (const QString& hostile : {QStringLiteral("../../secret"), QStringLiteral(".."), QStringLiteral("a/b"), QString()}) {
        QJsonObject session = lastMessageClaudeSummaries;
        session.insert(QStringLiteral("cwd"), QStringLiteral("/p"));
        session.insert(QStringLiteral("cliSessionId"), hostile);
        h.write(QStringLiteral(".config/Claude/claude-code-sessions/local_h.json"), h.json(session));
        EXPECT_EQ(ConversationLastMessage::claudeLastMessage(h.home, QStringLiteral("local_h")), QStringLiteral("Wrapped up"))
            << hostile.toStdString();
    }
    EXPECT_EQ(ConversationLastMessage::claudeLastMessage(h.home, QStringLiteral("../local_h")), std::nullopt);
    EXPECT_EQ(ConversationLastMessage::claudeLastMessage(h.home, QStringLiteral("missing")), std::nullopt);
}

// ---- Dived ------------------------------------------------------------------------------------

void lastMessageDivedHistory(const QString& path, const QList<std::tuple<const char*, const char*, int, const char*>>& rows)
{
    QDir().mkpath(QFileInfo(path).path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table thread_items (item_json text, thread_id text, item_type text, rollout_ordinal integer);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const auto& [thread, type, ordinal, json] : rows) {
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "insert into thread_items values (?, ?, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
        sqlite3_bind_text(insert, 1, json, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, thread, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, type, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, ordinal);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
}

QJsonObject lastMessageDivedPayload(const QJsonObject& payload)
{
    return QJsonObject{{QStringLiteral("payload"), payload}};
}

TEST(ConversationLastMessageDived, AnswersFromTheHistoryDatabaseBeforeAnyLog)
{
    LastMessageHome h;
    lastMessageDivedHistory(h.home + QStringLiteral("/.dived/thread_history_1.sqlite"),
                 {{"t1", "agentMessage", 1, R"({"text":"older"})"},
                  {"t1", "agentMessage", 3, R"({"text":"## Newest **reply**"})"},
                  {"t1", "userMessage", 4, R"({"text":"user"})"},
                  {"t2", "agentMessage", 9, R"({"text":"other thread"})"},
                  // A value that would end a spliced statement is just a value.
                  {"t1' OR '1'='1", "agentMessage", 10, R"({"text":"injected"})"}});
    h.write(QStringLiteral(".dived/sessions/2026/01/01/rollout-t1.jsonl"),
            h.lines({lastMessageDivedPayload({{QStringLiteral("type"), QStringLiteral("agent_message")},
                                   {QStringLiteral("message"), QStringLiteral("from the log")}})}));
    EXPECT_EQ(ConversationLastMessage::divedLastMessage(h.home, QStringLiteral("t1")), QStringLiteral("Newest reply"));
    EXPECT_EQ(ConversationLastMessage::divedHistoryLastAgentMessage(h.home, QStringLiteral("t1")),
              QStringLiteral("## Newest **reply**"));
    EXPECT_EQ(ConversationLastMessage::divedHistoryLastAgentMessage(h.home, QStringLiteral("t3")), std::nullopt);
}

struct LastMessageDivedLogCase {
    const char* name;
    QList<QJsonObject> payloads; // oldest first
    std::optional<QString> expected;
};

class ConversationLastMessageDivedLog : public ::testing::TestWithParam<LastMessageDivedLogCase> {};

TEST_P(ConversationLastMessageDivedLog, TakesTheNewestAssistantEntryElseTheNewestUserText)
{
    const LastMessageDivedLogCase& c = GetParam();
    LastMessageHome h;
    QList<QJsonObject> lines;
    for (const QJsonObject& payload : c.payloads)
        lines.append(lastMessageDivedPayload(payload));
    h.write(QStringLiteral(".dived/sessions/2026/01/02/rollout-2026-01-02T10-00-00-abc_thread.jsonl"), h.lines(lines));
    h.write(QStringLiteral(".dived/sessions/2026/01/02/other.jsonl"), h.lines({lastMessageDivedPayload(
        {{QStringLiteral("type"), QStringLiteral("agent_message")}, {QStringLiteral("message"), QStringLiteral("wrong file")}})}));
    EXPECT_EQ(ConversationLastMessage::divedLastMessage(h.home, QStringLiteral("abc_thread")), c.expected) << c.name;
}

QJsonObject lastMessageDivedType(const char* type, std::initializer_list<std::pair<const char*, QJsonValue>> more = {})
{
    QJsonObject payload{{QStringLiteral("type"), QString::fromLatin1(type)}};
    for (const auto& [key, value] : more)
        payload.insert(QString::fromLatin1(key), value);
    return payload;
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, ConversationLastMessageDivedLog,
    ::testing::Values(
        LastMessageDivedLogCase{"task_complete newest",
                     {lastMessageDivedType("agent_message", {{"message", QStringLiteral("earlier")}}),
                      lastMessageDivedType("task_complete", {{"last_agent_message", QStringLiteral("All **done**")}})},
                     QStringLiteral("All done")},
        LastMessageDivedLogCase{"assistant message items of output_text",
                     {lastMessageDivedType("message", {{"role", QStringLiteral("assistant")}, {"content", lastMessageItems("output_text", "Output")}}),
                      lastMessageDivedType("message", {{"role", QStringLiteral("assistant")}, {"content", lastMessageItems("input_text", "no")}}),
                      lastMessageDivedType("task_complete", {{"last_agent_message", QStringLiteral("  ")}})},
                     QStringLiteral("Output")},
        LastMessageDivedLogCase{"no assistant entry: the newest user text",
                     {lastMessageDivedType("user_message", {{"message", QStringLiteral("first ask")}}),
                      lastMessageDivedType("message", {{"role", QStringLiteral("user")}, {"content", lastMessageItems("input_text", "second ask")}}),
                      lastMessageDivedType("message", {{"content", lastMessageItems("output_text", "no role")}}),
                      lastMessageDivedType("reasoning", {{"message", QStringLiteral("skipped")}})},
                     QStringLiteral("second ask")},
        LastMessageDivedLogCase{"nothing usable", {lastMessageDivedType("token_count")}, std::nullopt}));

TEST(ConversationLastMessageDived, AnEmptyThreadIdMatchesNoLog)
{
    LastMessageHome h;
    h.write(QStringLiteral(".dived/sessions/x.jsonl"), h.lines({lastMessageDivedPayload(
        {{QStringLiteral("type"), QStringLiteral("agent_message")}, {QStringLiteral("message"), QStringLiteral("any")}})}));
    EXPECT_EQ(ConversationLastMessage::divedLastMessage(h.home, QString()), std::nullopt);
    EXPECT_EQ(ConversationLastMessage::divedLastMessage(h.home, QStringLiteral("x")), QStringLiteral("any"));
}

// ---- DSH --------------------------------------------------------------------------------------

QByteArray lastMessageDSHSession(const QJsonObject& outline)
{
    const QJsonObject document{{QStringLiteral("record"),
                                QJsonObject{{QStringLiteral("rows"),
                                             QJsonObject{{QStringLiteral("turnOutline"), QJsonObject{{QStringLiteral("val"), outline}}}}}}}};
    return LastMessageHome::json(document);
}

TEST(ConversationLastMessageDSH, PrefersTheDraftThenTheNewestResponseThenTheNewestPrompt)
{
    struct Case {
        QJsonObject outline;
        std::optional<QString> expected;
    };
    const QJsonArray turns{QJsonObject{{QStringLiteral("prompt"), QStringLiteral("p1")}, {QStringLiteral("response"), QStringLiteral("r1")}},
                           QJsonObject{{QStringLiteral("prompt"), QStringLiteral("p2")}, {QStringLiteral("response"), QStringLiteral(" ")}}};
    const QJsonArray prompts{QJsonObject{{QStringLiteral("prompt"), QStringLiteral("p1")}},
                             QJsonObject{{QStringLiteral("prompt"), QStringLiteral("p2")}}};
    const QList<Case> cases{
        {QJsonObject{{QStringLiteral("draft"), QStringLiteral("**draft**")}, {QStringLiteral("turns"), turns}}, QStringLiteral("draft")},
        {QJsonObject{{QStringLiteral("draft"), QString()}, {QStringLiteral("turns"), turns}}, QStringLiteral("r1")},
        {QJsonObject{{QStringLiteral("turns"), prompts}}, QStringLiteral("p2")},
        {QJsonObject{{QStringLiteral("turns"), QJsonArray{QJsonObject{{QStringLiteral("response"), QStringLiteral("r")}}, 4}}},
         std::nullopt},
        {QJsonObject{}, std::nullopt},
    };
    for (const Case& c : cases) {
        LastMessageHome h;
        h.write(QStringLiteral(".dsh/storages/session_projcache/sessions/s1.json"), lastMessageDSHSession(c.outline));
        EXPECT_EQ(ConversationLastMessage::dshLastMessage(QStringLiteral("s1"), h.home + QStringLiteral("/.dsh")), c.expected);
    }
}

TEST(ConversationLastMessageDSH, ADocumentUpToItsSizeBoundIsReadAndOnePastIsNot)
{
    const QByteArray document = lastMessageDSHSession(QJsonObject{{QStringLiteral("draft"), QStringLiteral("kept")}});
    for (const qint64 size : {ConversationLastMessage::documentByteLimit, ConversationLastMessage::documentByteLimit + 1}) {
        LastMessageHome h;
        // Blank space after the object brings the file to the size wanted.
        h.write(QStringLiteral(".dsh/storages/session_projcache/sessions/s1.json"),
                document + QByteArray(size - document.size(), ' '));
        const auto message = ConversationLastMessage::dshLastMessage(QStringLiteral("s1"), h.home + QStringLiteral("/.dsh"));
        if (size == ConversationLastMessage::documentByteLimit)
            EXPECT_EQ(message, QStringLiteral("kept"));
        else
            EXPECT_EQ(message, std::nullopt);
    }
}

TEST(ConversationLastMessageDSH, RefusesSessionIdsThatAreNotOneFileName)
{
    LastMessageHome h;
    const QByteArray planted = lastMessageDSHSession(QJsonObject{{QStringLiteral("draft"), QStringLiteral("planted")}});
    h.write(QStringLiteral(".dsh/planted.json"), planted);
    h.write(QStringLiteral(".dsh/storages/session_projcache/sessions/sub/s.json"), planted);
    const QString directory = h.home + QStringLiteral("/.dsh");
    for (const QString& hostile : {QStringLiteral("../../../planted"), QStringLiteral("sub/s"), QString(), QStringLiteral("a..b"),
                                   QStringLiteral("s\u0000")}) {
        EXPECT_EQ(ConversationLastMessage::dshLastMessage(hostile, directory), std::nullopt) << hostile.toStdString();
    }
}

} // namespace
} // namespace quaymark
