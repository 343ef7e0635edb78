#include "Services/Shortcuts/ShortcutLauncher.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Quaymark/Services/FakeAppBindings.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;

namespace shortcut_launcher_test {

// Records what the launcher asks of the workspace; opening an application or a handler that is
// not installed fails.
class LaunchRecordingWorkspace final : public platform::Workspace {
public:
    QSet<QString> installed;
    QStringList calls;

    QList<platform::RunningApplication> runningApplications() const override { return {}; }
    std::optional<platform::RunningApplication> application(qint32) const override { return std::nullopt; }
    std::optional<platform::RunningApplication> frontmostApplication() const override { return std::nullopt; }
    bool activate(qint32, platform::ActivationOption) override { return false; }
    bool hide(qint32) override { return false; }
    bool unhide(qint32) override { return false; }
    bool terminate(qint32) override { return false; }
    bool forceTerminate(qint32) override { return false; }
    std::optional<QString> applicationPath(const QString&) const override { return std::nullopt; }
    QCoro::Task<std::expected<platform::RunningApplication, platform::WorkspaceError>>
    openApplication(QString bundlePath, platform::OpenConfiguration configuration) override
    {
        calls << QStringLiteral("application %1%2").arg(bundlePath, configuration.activates ? " activated" : "");
        if (!installed.contains(bundlePath))
            co_return std::unexpected(platform::WorkspaceError{platform::WorkspaceErrorKind::ApplicationNotFound, bundlePath});
        platform::RunningApplication running;
        running.bundlePath = bundlePath;
        co_return running;
    }
    QCoro::Task<std::expected<void, platform::WorkspaceError>> openUrl(QUrl url, QString applicationPath) override
    {
        calls << QStringLiteral("url %1 with %2").arg(url.toString(), applicationPath.isEmpty() ? "default" : applicationPath);
        if (!applicationPath.isEmpty() && !installed.contains(applicationPath))
            co_return std::unexpected(platform::WorkspaceError{platform::WorkspaceErrorKind::ApplicationNotFound, applicationPath});
        co_return std::expected<void, platform::WorkspaceError>{};
    }
    QImage icon(const QString&) const override { return {}; }
};

ShortcutItem shortcut(const QString& value, ShortcutKind kind)
{
    ShortcutItem item = ShortcutItem::empty();
    item.value = value;
    item.kind = kind;
    return item;
}

class ShortcutLauncherRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("Projects"));
        QFile notes(dir.filePath("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        QFile blob(dir.filePath("data.qzx"));
        ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
        bindings->defaultByExtension.insert("txt", editor);
        bindings->defaultByExtension.insert("", files); // folders
        bindings->defaultByType.insert("x-scheme-handler/https", browser);
        bindings->defaultByType.insert("x-scheme-handler/raycast", launcherApp);
        bindings->defaultByType.insert("x-scheme-handler/mailto", brokenMail);
        workspace->installed = {editor, files, browser, launcherApp, "/Applications/Outer.app", "/Applications/Calculator.app",
                                "/usr/share/applications/org.example.Calc.desktop"};
    }

    // Launches and lets the look-up's result and the opening run; answers what was asked.
    QStringList launch(const ShortcutItem& item)
    {
        workspace->calls.clear();
        desktopOpened.clear();
        ShortcutLauncher::Environment environment{workspace, bindings,
                                                  [this](const QUrl& url) {
                                                      desktopOpened << url.toString();
                                                      return true;
                                                  },
                                                  [](std::function<void()> job) { job(); }};
        ShortcutLauncher::launch(item, environment);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QStringList asked = workspace->calls;
        for (const QString& url : desktopOpened)
            asked << QStringLiteral("desktop %1").arg(url);
        return asked;
    }

    QString url(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)).toString(); }

    const QString editor = QStringLiteral("/usr/share/applications/editor.desktop");
    const QString files = QStringLiteral("/usr/share/applications/files.desktop");
    const QString browser = QStringLiteral("/usr/share/applications/browser.desktop");
    const QString launcherApp = QStringLiteral("/usr/share/applications/launcher.desktop");
    const QString brokenMail = QStringLiteral("/usr/share/applications/gone-mail.desktop");
    QTemporaryDir dir;
    std::shared_ptr<LaunchRecordingWorkspace> workspace = std::make_shared<LaunchRecordingWorkspace>();
    std::shared_ptr<FakeAppBindings> bindings = std::make_shared<FakeAppBindings>();
    QStringList desktopOpened;
};

TEST_F(ShortcutLauncherRoutes, EachShortcutGoesToItsApplicationOrDefaultHandler)
{
    struct Case {
        const char* name;
        QString value;
        ShortcutKind kind;
        QStringList asked;
    };
    const QString home = QUrl::fromLocalFile(QDir::homePath()).toString();
    const QList<Case> cases{
        {"blank", " \n\t ", ShortcutKind::app, {}},
        {"application, trimmed, activated", "  /Applications/Calculator.app \n", ShortcutKind::app,
         {"application /Applications/Calculator.app activated"}},
        {"application as a file URL", "file:///Applications/Calculator.app/", ShortcutKind::app,
         {"application /Applications/Calculator.app activated"}},
        {"nested application opens the outer one", "/Applications/Outer.app/Contents/Helpers/Inner.app", ShortcutKind::app,
         {"application /Applications/Outer.app activated"}},
        {"desktop entry", "/usr/share/applications/org.example.Calc.desktop", ShortcutKind::app,
         {"application /usr/share/applications/org.example.Calc.desktop activated"}},
        {"application in the home folder", "~/Applications/Tool.app", ShortcutKind::app,
         {QStringLiteral("application %1/Applications/Tool.app activated").arg(QDir::homePath())}},
        {"missing application: nothing more", "/Applications/Gone.app", ShortcutKind::app,
         {"application /Applications/Gone.app activated"}},
        {"document stored as an application", dir.filePath("notes.txt"), ShortcutKind::app,
         {QStringLiteral("url %1 with %2").arg(url("notes.txt"), editor)}},
        {"file", dir.filePath("notes.txt"), ShortcutKind::scheme, {QStringLiteral("url %1 with %2").arg(url("notes.txt"), editor)}},
        {"folder", dir.filePath("Projects"), ShortcutKind::url, {QStringLiteral("url %1 with %2").arg(url("Projects"), files)}},
        {"folder as a file URL", url("Projects"), ShortcutKind::url, {QStringLiteral("url %1 with %2").arg(url("Projects"), files)}},
        {"home folder by tilde", "~", ShortcutKind::url, {QStringLiteral("url %1 with %2").arg(home, files)}},
        {"missing file", dir.filePath("gone.txt"), ShortcutKind::scheme, {}},
        {"file no application opens: not the desktop's opener", dir.filePath("data.qzx"), ShortcutKind::scheme, {}},
        {"bare web address", "example.com/docs", ShortcutKind::url, {"url https://example.com/docs with " + browser}},
        {"scheme", "raycast://extensions", ShortcutKind::scheme, {"url raycast://extensions with " + launcherApp}},
        {"no handler: the desktop's opener", "ftp://files.example.com/", ShortcutKind::url, {"desktop ftp://files.example.com/"}},
        {"handler that does not start: the desktop's opener", "mailto:a@example.com", ShortcutKind::scheme,
         {"url mailto:a@example.com with " + brokenMail, "desktop mailto:a@example.com"}},
        {"no URL at all", "just words", ShortcutKind::url, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launch(shortcut(c.value, c.kind)), c.asked) << c.name;
}

TEST_F(ShortcutLauncherRoutes, WithoutAssociationsEveryURLGoesToTheDesktop)
{
    bindings.reset();
    EXPECT_EQ(launch(shortcut(dir.filePath("Projects"), ShortcutKind::url)), QStringList{"desktop " + url("Projects")});
    EXPECT_EQ(launch(shortcut(dir.filePath("gone"), ShortcutKind::url)), QStringList{});
}

// Opening an item as a shortcut would (the Finder drawer's Open) answers whether anything opened
// it: its default application, else the desktop's opener; a missing item or an opener that could
// not start is told as a failure.
TEST_F(ShortcutLauncherRoutes, OpenAnswersWhetherTheDefaultApplicationOrTheDesktopOpenedTheItem)
{
    struct Case {
        const char* name;
        QUrl item;
        bool desktopOpens;
        QStringList asked;
        bool opened;
    };
    const QList<Case> cases{
        {"its default application", QUrl::fromLocalFile(dir.filePath("notes.txt")), false,
         {QStringLiteral("url %1 with %2").arg(url("notes.txt"), editor)}, true},
        {"a default that does not start, then the desktop", QUrl(QStringLiteral("mailto:a@example.com")), true,
         {"url mailto:a@example.com with " + brokenMail, "desktop mailto:a@example.com"}, true},
        {"no default and no opener", QUrl(QStringLiteral("ftp://files.example.com/")), false, {"desktop ftp://files.example.com/"}, false},
        {"a missing item", QUrl::fromLocalFile(dir.filePath("gone.txt")), true, {}, false},
        {"a file no application opens, though the opener would take it", QUrl::fromLocalFile(dir.filePath("data.qzx")), true, {}, false},
    };
    for (const Case& c : cases) {
        workspace->calls.clear();
        desktopOpened.clear();
        std::optional<bool> answer;
        ShortcutLauncher::Environment environment{workspace, bindings,
                                                  [this, &c](const QUrl& url) {
                                                      desktopOpened << url.toString();
                                                      return c.desktopOpens;
                                                  },
                                                  [](std::function<void()> job) { job(); }};
        ShortcutLauncher::open(c.item, environment, [&answer](bool opened) { answer = opened; });
        for (int i = 0; i < 5 && !answer; ++i)
            QCoreApplication::processEvents();
        QStringList asked = workspace->calls;
        for (const QString& opened : std::as_const(desktopOpened))
            asked << QStringLiteral("desktop %1").arg(opened);
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(answer, std::optional<bool>(c.opened)) << c.name;
    }
}

TEST(ShortcutLauncherRoute, LocalItemsAndSchemesFindTheirHandlers)
{
    QTemporaryDir dir;
    FakeAppBindings bindings;
    bindings.defaultByType.insert("x-scheme-handler/https", "/b.desktop");
    EXPECT_EQ(ShortcutLauncher::route(QUrl::fromLocalFile(dir.filePath("none")), &bindings), ShortcutLauncher::Route{});
    EXPECT_EQ(ShortcutLauncher::route(QUrl::fromLocalFile(dir.path()), &bindings), (ShortcutLauncher::Route{true, std::nullopt}));
    // A file of a type nothing opens: no application, and the desktop's opener is not asked.
    QFile unknown(dir.filePath("data.qzx"));
    ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
    unknown.close();
    ShortcutLauncher::Route noApplication;
    noApplication.opens = true;
    noApplication.noApplication = true;
    EXPECT_EQ(ShortcutLauncher::route(QUrl::fromLocalFile(dir.filePath("data.qzx")), &bindings), noApplication);
    EXPECT_EQ(ShortcutLauncher::route(QUrl::fromLocalFile(dir.filePath("data.qzx")), nullptr), (ShortcutLauncher::Route{true, std::nullopt}));
    EXPECT_EQ(ShortcutLauncher::route(QUrl("HTTPS://example.com"), &bindings), (ShortcutLauncher::Route{true, QString("/b.desktop")}));
    EXPECT_EQ(ShortcutLauncher::route(QUrl("https://example.com"), nullptr), (ShortcutLauncher::Route{true, std::nullopt}));
}

} // namespace shortcut_launcher_test
