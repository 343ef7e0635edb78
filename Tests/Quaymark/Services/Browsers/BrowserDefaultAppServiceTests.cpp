#include "Services/Browsers/BrowserDefaultAppService.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <deque>

using namespace quaymark;
using Kind = BrowserDefaultAppError::Kind;

namespace {

void writeEntry(const QString& path, const QString& name, const QString& mimeTypes, const QString& extra = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\nMimeType=%2\n%3")
                   .arg(name, mimeTypes, extra)
                   .toUtf8());
}

const QString kWeb = QStringLiteral("text/html;x-scheme-handler/http;x-scheme-handler/https;");

QStringList names(const QList<BrowserDefaultApplication>& apps)
{
    QStringList out;
    for (const auto& app : apps)
        out.append(app.name);
    return out;
}

// The desktop's associations in memory: each set applies (or not) and may report a failure.
class FakeSystem final : public BrowserDefaultAppSystem {
public:
    QHash<QString, QString> handlers;
    struct Outcome {
        bool applies = true;
        bool reportsSuccess = true;
    };
    QHash<QString, std::deque<Outcome>> outcomes; // by scheme; empty: applies and succeeds
    QStringList sets;

    QCoro::Task<std::optional<QString>> defaultHandler(QString scheme) override
    {
        co_return handlers.contains(scheme) ? std::optional(handlers.value(scheme)) : std::nullopt;
    }
    QCoro::Task<bool> setDefaultApplication(BrowserDefaultApplication app, QString scheme) override
    {
        sets.append(scheme);
        Outcome outcome;
        if (auto& queue = outcomes[scheme]; !queue.empty()) {
            outcome = queue.front();
            queue.pop_front();
        }
        if (outcome.applies)
            handlers.insert(scheme, app.bundleIdentifier);
        co_return outcome.reportsSuccess;
    }
};

class BrowserDefaultAppServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(system.isValid());
        writeEntry(home.filePath("org.example.Browser.desktop"), "Browser", kWeb);
    }

    BrowserDefaultApplication browser() const
    {
        return {"org.example.Browser.desktop", "Browser", QUrl::fromLocalFile(home.filePath("org.example.Browser.desktop"))};
    }

    QTemporaryDir home;   // stands for ~/.local/share/applications
    QTemporaryDir system; // stands for /usr/share/applications
    std::shared_ptr<FakeSystem> fake = std::make_shared<FakeSystem>();
};

} // namespace

TEST_F(BrowserDefaultAppServiceTest, DiscoveryListsEachHandlerOnceSortedNumerically)
{
    writeEntry(home.filePath("b10.desktop"), "Browser 10", kWeb);
    writeEntry(home.filePath("b2.desktop"), "Browser 2", "x-scheme-handler/https;"); // https only still counts
    writeEntry(home.filePath("editor.desktop"), "Editor", "text/plain;");
    writeEntry(home.filePath("gone.desktop"), "Gone", kWeb, "Hidden=true\n");
    writeEntry(system.filePath("org.example.Browser.desktop"), "Shadowed", kWeb); // the home entry wins
    writeEntry(system.filePath("ORG.EXAMPLE.BROWSER.desktop"), "Case twin", kWeb);
    writeEntry(system.filePath("vendor/nested.desktop"), "Nested", kWeb);
    // A link to an entry already listed is listed once, under the resolved file.
    ASSERT_TRUE(QFile::link(home.filePath("b10.desktop"), system.filePath("zz-link.desktop")));

    const auto apps = BrowserDefaultAppService::discoverInstalledBrowsers({home.path(), system.path(), "/nonexistent"});
    EXPECT_EQ(names(apps), (QStringList{"Browser", "Browser 2", "Browser 10", "Nested"}));
    for (const auto& app : apps)
        EXPECT_TRUE(app.bundleURL.isLocalFile());
    EXPECT_EQ(apps[2].bundleURL.toLocalFile(), QFileInfo(home.filePath("b10.desktop")).canonicalFilePath());
    EXPECT_EQ(apps[3].bundleIdentifier, "vendor-nested.desktop");

    BrowserDefaultAppService service(fake, {home.path(), system.path()});
    EXPECT_EQ(QCoro::waitFor(service.installedBrowsers()), apps) << "the same list from the worker";
}

TEST_F(BrowserDefaultAppServiceTest, SettingTheDefaultRequestsOnlyWhatIsMissingAndVerifies)
{
    struct Case {
        const char* name;
        QHash<QString, QString> before;
        QHash<QString, std::deque<FakeSystem::Outcome>> outcomes;
        QStringList sets;
        std::optional<Kind> error;
    };
    const QString id = "org.example.Browser.desktop";
    const Case cases[] = {
        {"both set", {{"http", "other.desktop"}, {"https", "other.desktop"}}, {}, {"http", "https"}, std::nullopt},
        {"already default", {{"http", id}, {"https", id}}, {}, {}, std::nullopt},
        {"only https missing", {{"http", id}, {"https", "other.desktop"}}, {}, {"https"}, std::nullopt},
        {"http reported failed but applied", {}, {{"http", {{true, false}}}}, {"http", "https"}, std::nullopt},
        {"http not applied", {}, {{"http", {{false, true}}}}, {"http"}, Kind::httpSetFailed},
        {"https call failed", {}, {{"https", {{false, false}}}}, {"http", "https"}, Kind::httpsSetFailed},
        {"https returned but not applied", {}, {{"https", {{false, true}}}}, {"http", "https"}, Kind::verificationFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->handlers = c.before;
        fake->outcomes = c.outcomes;
        fake->sets.clear();
        BrowserDefaultAppService service(fake, {home.path()});
        const auto result = QCoro::waitFor(service.setAsDefault(browser()));
        EXPECT_EQ(fake->sets, c.sets);
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), (BrowserDefaultAppError{*c.error, "Browser"}));
        } else {
            EXPECT_TRUE(result.has_value());
            EXPECT_EQ(QCoro::waitFor(service.currentStatus()), (BrowserDefaultStatus{id, id}));
        }
    }
}

TEST_F(BrowserDefaultAppServiceTest, FailuresAskTheUserToRetryOrSkip)
{
    BrowserDefaultAppService service(fake, {home.path()});
    // https fails twice, then applies; the user tries again each time.
    fake->outcomes["https"] = {{false, true}, {false, false}};
    QList<BrowserDefaultAppFailurePrompt> prompts;
    const auto retried = QCoro::waitFor(service.setAsDefault(browser(), [&](const BrowserDefaultAppFailurePrompt& prompt) {
        prompts.append(prompt);
        return BrowserDefaultAppFailureChoice::tryAgain;
    }));
    EXPECT_TRUE(retried.has_value());
    EXPECT_EQ(prompts, (QList<BrowserDefaultAppFailurePrompt>{{"Browser", "HTTP/HTTPS"}, {"Browser", "HTTPS"}}));

    // Skipping ends without an error though nothing changed.
    fake->handlers.clear();
    fake->outcomes["http"] = {{false, true}};
    prompts.clear();
    const auto skipped = QCoro::waitFor(service.setAsDefault(browser(), [&](const BrowserDefaultAppFailurePrompt& prompt) {
        prompts.append(prompt);
        return BrowserDefaultAppFailureChoice::skip;
    }));
    EXPECT_TRUE(skipped.has_value());
    EXPECT_EQ(prompts, (QList<BrowserDefaultAppFailurePrompt>{{"Browser", "HTTP"}}));
    EXPECT_FALSE(fake->handlers.contains("http"));
}

TEST_F(BrowserDefaultAppServiceTest, InvalidApplicationsFailWithoutAsking)
{
    writeEntry(home.filePath("editor.desktop"), "Editor", "text/plain;");
    struct Case {
        const char* name;
        BrowserDefaultApplication app;
    };
    const Case cases[] = {
        {"missing file", {"missing.desktop", "Missing", QUrl::fromLocalFile(home.filePath("missing.desktop"))}},
        {"not a handler", {"editor.desktop", "Editor", QUrl::fromLocalFile(home.filePath("editor.desktop"))}},
        {"id of another entry", {"other.desktop", "Browser", browser().bundleURL}},
        {"id that reads as an option", {"-x.desktop", "Browser", browser().bundleURL}},
        {"not a file URL", {"org.example.Browser.desktop", "Browser", QUrl("https://example.com/a.desktop")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->sets.clear();
        bool asked = false;
        BrowserDefaultAppService service(fake, {home.path()});
        const auto result = QCoro::waitFor(service.setAsDefault(c.app, [&](const auto&) {
            asked = true;
            return BrowserDefaultAppFailureChoice::tryAgain;
        }));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, Kind::invalidApplication);
        EXPECT_EQ(result.error().description(), c.app.name + " is not a supported browser");
        EXPECT_FALSE(asked);
        EXPECT_TRUE(fake->sets.isEmpty());
    }
}

TEST(BrowserDefaultStatus, IsDefaultNeedsBothHandlersIgnoringCase)
{
    struct Case {
        BrowserDefaultStatus status;
        bool expected;
    };
    const Case cases[] = {
        {{"a.desktop", "a.desktop"}, true},  {{"A.Desktop", "a.DESKTOP"}, true}, {{"a.desktop", std::nullopt}, false},
        {{std::nullopt, "a.desktop"}, false}, {{"a.desktop", "b.desktop"}, false}, {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status.isDefault("a.desktop"), c.expected);
}

TEST(BrowserDefaultAppService, RunningApplicationMapsOnlyToAWebHandlerEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeEntry(dir.filePath("web.desktop"), "Web", kWeb);
    writeEntry(dir.filePath("chat.desktop"), "Chat", "x-scheme-handler/chat;");
    ASSERT_TRUE(QFile::link(dir.filePath("web.desktop"), dir.filePath("alias.desktop")));
    RunningAppInfo app;
    app.name = "Web Browser";
    app.bundleURL = QUrl::fromLocalFile(dir.filePath("alias.desktop"));
    const auto found = BrowserDefaultAppService::application(app);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, "Web Browser");
    EXPECT_EQ(found->bundleURL.toLocalFile(), QFileInfo(dir.filePath("web.desktop")).canonicalFilePath());
    app.bundleURL = QUrl::fromLocalFile(dir.filePath("chat.desktop"));
    EXPECT_FALSE(BrowserDefaultAppService::application(app).has_value());
    app.bundleURL.reset();
    EXPECT_FALSE(BrowserDefaultAppService::application(app).has_value());
}

TEST(LiveBrowserDefaultAppSystem, RunsTheDesktopToolsWithArgumentLists)
{
    QList<ProcessRequest> requests;
    std::deque<ProcessResult> answers;
    LiveBrowserDefaultAppSystem live([&](ProcessRequest request) -> QCoro::Task<ProcessResult> {
        requests.append(request);
        ProcessResult answer = answers.front();
        answers.pop_front();
        co_return answer;
    });
    answers.push_back(ProcessOutput{0, "org.example.Browser.desktop\n", {}});
    answers.push_back(ProcessOutput{0, "\n", {}});
    answers.push_back(std::unexpected(ProcessError{ProcessErrorKind::TimedOut, "timed out", {}, {}}));
    answers.push_back(ProcessOutput{0, {}, {}});
    answers.push_back(ProcessOutput{1, {}, "no such entry"});

    EXPECT_EQ(QCoro::waitFor(live.defaultHandler("https")), QString("org.example.Browser.desktop"));
    EXPECT_EQ(QCoro::waitFor(live.defaultHandler("http")), std::nullopt) << "empty answer";
    EXPECT_EQ(QCoro::waitFor(live.defaultHandler("http")), std::nullopt) << "timed out";
    const BrowserDefaultApplication app{"org.example.Browser.desktop", "Browser", {}};
    EXPECT_TRUE(QCoro::waitFor(live.setDefaultApplication(app, "http")));
    EXPECT_FALSE(QCoro::waitFor(live.setDefaultApplication(app, "https")));
    // An id the tools would read as an option never reaches them.
    EXPECT_FALSE(QCoro::waitFor(live.setDefaultApplication({"--help.desktop", "x", {}}, "http")));

    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[0].program, "xdg-mime");
    EXPECT_EQ(requests[0].arguments, (QStringList{"query", "default", "x-scheme-handler/https"}));
    EXPECT_EQ(requests[3].arguments, (QStringList{"default", "org.example.Browser.desktop", "x-scheme-handler/http"}));
    EXPECT_EQ(requests[4].arguments.last(), "x-scheme-handler/https");
    for (const auto& request : requests)
        EXPECT_GT(request.timeout.count(), 0);
}
