#include "Models/Browsers/DesktopEntryBrowsers.hpp"

#include "Models/Browsers/BrowserCapabilityCatalog.hpp"
#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include <gtest/gtest.h>

#include <QList>

using namespace quaymark;

TEST(DesktopEntryBrowsers, RecognisesEachBrowserByItsEntryItsWindowClassAndItsProgram)
{
    struct Case {
        DesktopEntryIdentity identity;
        std::optional<QString> browser;
    };
    const QList<Case> cases{
        {{"firefox-esr.desktop", "", ""}, QString("Firefox ESR")},
        {{"", "Firefox-esr", ""}, QString("Firefox ESR")},
        {{"", "", "/usr/lib/firefox-esr/firefox-esr %u"}, QString("Firefox ESR")},
        {{"firefox", "", ""}, QString("Firefox")},
        {{"my-own-web.desktop", "", "env MOZ_ENABLE_WAYLAND=0 /usr/bin/firefox --new-window %u"}, QString("Firefox")},
        {{"io.gitlab.librewolf-community", "", ""}, QString("LibreWolf")},
        {{"", "floorp", ""}, QString("Floorp")},
        {{"", "", "\"/opt/waterfox/waterfox\" %u"}, QString("Waterfox")},
        {{"chromium.desktop", "", ""}, QString("Chromium")},
        {{"org.chromium.Chromium", "", ""}, QString("Chromium")},
        {{"", "", "/usr/bin/chromium %U"}, QString("Chromium")},
        {{"", "Google-chrome", ""}, QString("Google Chrome")},
        {{"", "", "/usr/bin/google-chrome-stable %U"}, QString("Google Chrome")},
        {{"brave-browser", "", ""}, QString("Brave")},
        {{"", "vivaldi-stable", ""}, QString("Vivaldi")},
        {{"com.microsoft.Edge", "", ""}, QString("Microsoft Edge")},
        {{"", "", "/usr/bin/microsoft-edge-stable %U"}, QString("Microsoft Edge")},
        {{"opera", "", ""}, QString("Opera")},
        // Names that only look alike, and programs that are no browser.
        {{"chromium-bsu", "Chromium-bsu", "/usr/games/chromium-bsu"}, std::nullopt},
        {{"thunderbird", "thunderbird", "/usr/bin/thunderbird %u"}, std::nullopt},
        {{"org.gnome.Epiphany", "", "epiphany %U"}, std::nullopt},
        {{"", "", "env"}, std::nullopt},
        {{"", "", ""}, std::nullopt},
        // The entry id decides before the window class.
        {{"chromium", "firefox", ""}, QString("Chromium")},
    };
    for (const Case& c : cases) {
        const auto found = DesktopEntryBrowsers::match(c.identity);
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.browser)
            << qPrintable(c.identity.entryId + u'|' + c.identity.startupWMClass + u'|' + c.identity.exec);
    }
}

TEST(DesktopEntryBrowsers, EveryListedBrowserIsInTheTable)
{
    QStringList names;
    for (const DesktopEntryBrowser& row : DesktopEntryBrowsers::rows())
        names << row.name;
    EXPECT_EQ(names, (QStringList{"Firefox", "Firefox ESR", "LibreWolf", "Floorp", "Waterfox", "Chromium", "Google Chrome", "Brave",
                                  "Vivaldi", "Microsoft Edge", "Opera"}));
    // No key names two browsers.
    QHash<QString, QString> owners;
    for (const DesktopEntryBrowser& row : DesktopEntryBrowsers::rows()) {
        for (const QStringList* keys : {&row.entryIds, &row.startupWMClasses, &row.execNames})
            for (const QString& key : *keys) {
                const QString folded = QString::number(keys == &row.entryIds ? 0 : keys == &row.execNames ? 2 : 1) + key.toLower();
                EXPECT_EQ(owners.value(folded, row.name), row.name) << qPrintable(key);
                owners.insert(folded, row.name);
            }
    }
}

TEST(DesktopEntryBrowsers, TheirApplicationsAreBrowsersReadThroughAccessibility)
{
    struct Case {
        QString identifier;
        BrowserRecentActivityFamily family;
    };
    for (const Case& c : {Case{"firefox-esr", BrowserRecentActivityFamily::firefox},
                          Case{"librewolf", BrowserRecentActivityFamily::firefox},
                          Case{"chromium", BrowserRecentActivityFamily::chromium},
                          Case{"google-chrome", BrowserRecentActivityFamily::chromium},
                          Case{"microsoft-edge", BrowserRecentActivityFamily::chromium}}) {
        SCOPED_TRACE(qPrintable(c.identifier));
        const auto row = BrowserCapabilityCatalog::knownBrowser(c.identifier);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->bundleIdentifier, c.identifier);
        EXPECT_EQ(row->recentActivityFamily, c.family);
        // Listed and driven without scripting: no Automation target, no scripted move.
        EXPECT_EQ(BrowserProgramAccessPolicy::kind(c.identifier, false), std::optional(BrowserProgramKind::otherBrowser));
        EXPECT_FALSE(BrowserCapabilityCatalog::inventoryAutomationTarget(c.identifier, "Browser").has_value());
        EXPECT_FALSE(BrowserCapabilityCatalog::actionAutomationTarget(c.identifier, "Browser", false).has_value());
        EXPECT_FALSE(VerticalRunningAppPolicy::browserTabMoveCapability(c.identifier, std::nullopt).has_value());
        EXPECT_TRUE(VerticalRunningAppPolicy::allows(c.identifier, std::nullopt));
    }
    // The other platform's rows keep their own answers.
    EXPECT_EQ(BrowserCapabilityCatalog::knownBrowser(QString("com.google.Chrome"))->programKind, BrowserProgramKind::chrome);
    EXPECT_FALSE(BrowserCapabilityCatalog::knownBrowser(QString("chromium-bsu")).has_value());
}
