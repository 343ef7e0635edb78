#include "Services/Browsers/Safari/SafariTabURLService.hpp"

#include "Processes/OsascriptScriptRunner.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cerrno>

using namespace quaymark;

namespace safari_tab_url_service_tests {

const QString fs = SafariTabURLService::fieldSeparator;
const QString rs = SafariTabURLService::recordSeparator;

QString record(const QString& window, const QString& position, const QString& title, const QString& url)
{
    return window + fs + position + fs + title + fs + url + rs;
}

} // namespace safari_tab_url_service_tests

using namespace safari_tab_url_service_tests;

TEST(SafariTabURLService, TheSeparatorsAreTheUnitAndRecordSeparators)
{
    EXPECT_EQ(fs, QString(QChar(31)));
    EXPECT_EQ(rs, QString(QChar(30)));
}

TEST(SafariTabURLService, ParsingKeepsWellFormedRecordsWithZeroBasedPositions)
{
    struct Case {
        QString record;
        std::optional<SafariTabURLKey> key; // none: skipped
        QString url;
    };
    const Case cases[] = {
        {record("7", "1", "A", "https://a.example.com/"), SafariTabURLKey{7, 0}, "https://a.example.com/"},
        {record("+7", "3", "C", "  https://c.example.com/ \n"), SafariTabURLKey{7, 2}, "https://c.example.com/"},
        {record("4294967295", "2", "Max", "https://max.example.com/"), SafariTabURLKey{4294967295u, 1}, "https://max.example.com/"},
        {record("7", "0", "Zero", "https://z.example.com/"), std::nullopt, {}},
        {record("7", "-1", "Negative", "https://n.example.com/"), std::nullopt, {}},
        {record("7", "two", "Word", "https://w.example.com/"), std::nullopt, {}},
        {record("-7", "1", "Negative window", "https://n.example.com/"), std::nullopt, {}},
        {record("4294967296", "1", "Too wide", "https://t.example.com/"), std::nullopt, {}},
        {record("7x", "1", "Letters", "https://l.example.com/"), std::nullopt, {}},
        {record("7", "1", "Empty", "   "), std::nullopt, {}},
        {record("7", "1", QStringLiteral("Title with ") + fs + " inside", "https://f.example.com/"), std::nullopt, {}},
        {QStringLiteral("7") + fs + "1" + fs + "Three fields" + rs, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = SafariTabURLService::parse(c.record, fs, rs);
        if (c.key)
            EXPECT_EQ(parsed, (QHash<SafariTabURLKey, QString>{{*c.key, c.url}})) << c.record.toStdString();
        else
            EXPECT_TRUE(parsed.isEmpty()) << c.record.toStdString();
    }
    // Good records survive bad neighbours; the later of two records for one key wins.
    const QString output = record("3", "1", "A", "https://a.example.com/") + record("3", "0", "bad", "x")
        + record("3", "3", "C", "https://c.example.com/") + record("3", "1", "A again", "https://a2.example.com/") + "\n";
    EXPECT_EQ(SafariTabURLService::parse(output, fs, rs),
              (QHash<SafariTabURLKey, QString>{{{3, 0}, "https://a2.example.com/"}, {{3, 2}, "https://c.example.com/"}}));
}

TEST(SafariTabURLService, TheScriptAsksForTheDistinctWindowsInAscendingOrder)
{
    const platform::ScriptRequest request = SafariTabURLService::script({7, 3, 7});
    EXPECT_TRUE(request.source.split('\n').contains(QStringLiteral("\tset requestedWindowIDs to {3, 7}"))) << request.source.toStdString();
    EXPECT_TRUE(request.source.contains(QLatin1String("tell application id \"com.apple.Safari\"")));
    EXPECT_TRUE(request.source.contains(QLatin1String("set fieldSeparator to character id 31")));
    EXPECT_TRUE(request.source.contains(QLatin1String("set recordSeparator to character id 30")));
    EXPECT_EQ(request.language, platform::ScriptLanguage::AppleScript);
    EXPECT_EQ(request.operation, platform::ScriptOperation::safariTabURLs);
    EXPECT_EQ(request.parameters.value("windowIDs").toList(), (QVariantList{qint64(3), qint64(7)}));
    EXPECT_EQ(request.timeout, std::optional<Duration>(SafariTabURLService::defaultTimeout));
}

TEST(SafariTabURLService, NoWindowsOrAFailedRunGiveAnEmptyMap)
{
    int runs = 0;
    std::optional<QString> answer;
    SafariTabURLService service([&](const platform::ScriptRequest&) {
        ++runs;
        return answer;
    });
    EXPECT_TRUE(service.urls(845, {}).isEmpty());
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(service.urls(845, {4101}).isEmpty());
    EXPECT_EQ(runs, 1);
    answer = record("4101", "2", "B", "https://b.example.com/");
    EXPECT_EQ(service.urls(845, {4101}), (QHash<SafariTabURLKey, QString>{{{4101, 1}, "https://b.example.com/"}}));
}

TEST(SafariTabURLService, TheSimulatedSafariAnswersForItsWindowsWithLineBreaksAsSpaces)
{
    auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    ASSERT_TRUE(loaded.has_value());
    auto desktop = *loaded;
    constexpr qint32 safari = 845;
    // The second tab loses its address; the third gets a line break in it.
    ASSERT_TRUE(desktop->updateTab(safari, "2", "WebKit Blog", QString()));
    ASSERT_TRUE(desktop->updateTab(safari, "3", "Photo\ntips", "https://photo.example.com/a\nb"));
    SafariTabURLService service(desktop->platform().scriptRunner);
    EXPECT_EQ(service.urls(safari, {4101, 9999}),
              (QHash<SafariTabURLKey, QString>{{{4101, 0}, "https://developer.example.com/documentation"},
                                               {{4101, 2}, "https://photo.example.com/a b"}}));
    EXPECT_TRUE(service.urls(safari, {9999}).isEmpty());
    desktop->quit(safari, true);
    EXPECT_TRUE(service.urls(safari, {4101}).isEmpty());
}

TEST(SafariTabURLService, TheAnswerGenerationStaysUntilTheSimulatedDesktopChanges)
{
    auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    ASSERT_TRUE(loaded.has_value());
    auto desktop = *loaded;
    constexpr qint32 safari = 845;
    SafariTabURLService service(desktop->platform().scriptRunner);
    (void)service.urls(safari, {4101}); // the first run is granted Automation of Safari: a change
    const std::optional<quint64> first = service.answerGeneration();
    ASSERT_TRUE(first) << "the simulated script reads only";
    (void)service.urls(safari, {4101});
    EXPECT_EQ(service.answerGeneration(), first) << "asking again changes nothing";
    ASSERT_TRUE(desktop->updateTab(safari, "2", "WebKit Blog", "https://webkit.example.org/moved"));
    EXPECT_NE(service.answerGeneration(), first);

    // A runner function cannot tell.
    SafariTabURLService function([](const platform::ScriptRequest&) { return std::optional<QString>(); });
    EXPECT_FALSE(function.answerGeneration());
}

TEST(SafariTabURLService, AnInterpreterPastItsTimeOutIsKilledAndReaped)
{
    // A stand-in interpreter that notes its process id and ignores the polite request to end.
    QTemporaryDir dir;
    QFile interpreter(dir.filePath("osascript"));
    ASSERT_TRUE(interpreter.open(QIODevice::WriteOnly));
    interpreter.write("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\ntrap '' TERM\nexec sleep 30\n");
    interpreter.close();
    interpreter.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    SafariTabURLService service(std::make_shared<platform::OsascriptScriptRunner>(interpreter.fileName()), Duration(200));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(service.urls(845, {4101}).isEmpty());
    EXPECT_LT(timer.elapsed(), 5000);

    QFile pidFile(dir.filePath("pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    // Gone and reaped: not even a zombie answers.
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
