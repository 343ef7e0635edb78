#include "Quaymark/Views/DockTiles/Menus/AppContextMenuFixture.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Views/DockTiles/Menus/AppContextMenuActions.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

// "Set as Default Browser": a failed attempt asks to retry or skip; only an error that ends the
// change shows "Default Browser Not Changed".

using namespace quaymark;

namespace {

// Handlers held in memory; the first `failures` changes are not taken.
class MenuDefaultBrowserSystem final : public BrowserDefaultAppSystem {
public:
    int failures = 0;
    int sets = 0;
    QHash<QString, QString> handlers;

    QCoro::Task<std::optional<QString>> defaultHandler(QString scheme) override
    {
        co_return handlers.contains(scheme) ? std::optional(handlers.value(scheme)) : std::nullopt;
    }
    QCoro::Task<bool> setDefaultApplication(BrowserDefaultApplication app, QString scheme) override
    {
        ++sets;
        if (failures > 0) {
            --failures;
            co_return false;
        }
        handlers.insert(scheme, app.bundleIdentifier);
        co_return true;
    }
};

TEST(BrowserDefaultBrowserMenuAction, RetriesOnRequestAndAlertsOnlyWhenTheChangeFails)
{
    QTemporaryDir dir;
    const QString entryPath = dir.filePath(QStringLiteral("org.example.Browser.desktop"));
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Example\nExec=example %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    entry.close();
    const BrowserDefaultApplication browser{QStringLiteral("org.example.Browser.desktop"), QStringLiteral("Example"), QUrl::fromLocalFile(entryPath)};
    BrowserDefaultApplication missing = browser;
    missing.bundleURL = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.desktop")));

    struct Case {
        const char* name;
        BrowserDefaultApplication app;
        int failures;
        BrowserDefaultAppFailureChoice answer;
        int asked;
        bool isDefaultAfter;
        bool alerted;
    };
    const Case cases[] = {
        {"taken at once", browser, 0, BrowserDefaultAppFailureChoice::skip, 0, true, false},
        {"refused once, tried again", browser, 1, BrowserDefaultAppFailureChoice::tryAgain, 1, true, false},
        {"refused and skipped: quietly", browser, 1, BrowserDefaultAppFailureChoice::skip, 1, false, false},
        {"no such entry", missing, 0, BrowserDefaultAppFailureChoice::skip, 0, false, true},
    };
    for (const Case& c : cases) {
        auto system = std::make_shared<MenuDefaultBrowserSystem>();
        system->failures = c.failures;
        AppContextMenuEnvironment env;
        env.defaultBrowser = std::make_shared<BrowserDefaultAppService>(system, QStringList{dir.path()});
        int asked = 0;
        env.askDefaultBrowserRetry = [&](const BrowserDefaultAppFailurePrompt& prompt) {
            ++asked;
            EXPECT_EQ(prompt.name, QStringLiteral("Example"));
            return c.answer;
        };
        QStringList alerts;
        env.showAlert = [&](const QString& title, const QString&) { alerts.append(title); };
        BrowserDefaultBrowserMenuAction::perform(c.app, env);
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, c.asked) << c.name;
        const bool isDefault = system->handlers.value(QStringLiteral("http")) == browser.bundleIdentifier
                               && system->handlers.value(QStringLiteral("https")) == browser.bundleIdentifier;
        EXPECT_EQ(isDefault, c.isDefaultAfter) << c.name;
        EXPECT_EQ(alerts.isEmpty(), !c.alerted) << c.name;
        if (c.alerted) {
            EXPECT_EQ(alerts.first(), QuaymarkL10n::string(QStringLiteral("finder.defaultBrowser.failure.title"),
                                                           QStringLiteral("Default Browser Not Changed")));
        }
    }
}

class DefaultBrowserOptionTest : public quaymark::testing::AppContextMenuFixture {};

// The item is offered unless the desktop names the browser for both schemes; what it knows is read
// off the main thread, so a browser's first menu may lack it.
TEST_F(DefaultBrowserOptionTest, OfferedUnlessTheBrowserHandlesBothSchemes)
{
    const QString entryPath = dir.filePath(QStringLiteral("org.example.Browser.desktop"));
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Example\nExec=example %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    entry.close();
    std::optional<RunningAppInfo> browser = app(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(browser);
    browser->bundleURL = QUrl::fromLocalFile(entryPath);
    const QString setDefault = QuaymarkL10n::string(QStringLiteral("appMenu.setDefaultBrowser"), QStringLiteral("Set as Default Browser"));

    struct Case {
        const char* name;
        QHash<QString, QString> handlers;
        bool offered;
    };
    const Case cases[] = {
        {"no handler", {}, true},
        {"only the plain scheme", {{QStringLiteral("http"), QStringLiteral("org.example.Browser.desktop")}}, true},
        {"both schemes", {{QStringLiteral("http"), QStringLiteral("org.example.Browser.desktop")}, {QStringLiteral("https"), QStringLiteral("ORG.example.browser.desktop")}}, false},
    };
    for (const Case& c : cases) {
        auto system = std::make_shared<MenuDefaultBrowserSystem>();
        system->handlers = c.handlers;
        AppContextMenuEnvironment env = environment();
        env.defaultBrowser = std::make_shared<BrowserDefaultAppService>(system, QStringList{dir.path()});
        const AppContextMenuFactory factory(env);
        const auto offers = [&] {
            const ActionMenu menu = factory.menu(*browser);
            const ActionMenu* options = submenu(menu, QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options")));
            return options && item(*options, setDefault);
        };
        EXPECT_FALSE(offers()) << c.name << ": not known yet";
        ASSERT_TRUE(settleUntil([&] {
            const auto& known = factory.defaultBrowserKnowledge();
            return known.browserByPath.size() == 1 && known.status.has_value();
        })) << c.name;
        EXPECT_EQ(offers(), c.offered) << c.name;
    }
}

} // namespace
