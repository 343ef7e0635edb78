#include "Models/Browsers/BrowserCapabilityCatalog.hpp"

#include <gtest/gtest.h>

#include <QList>

using namespace quaymark;

namespace {
using K = BrowserProgramKind;
using M = BrowserTabMoveCapability;
using F = BrowserRecentActivityFamily;
} // namespace

TEST(BrowserCapabilityCatalog, HoldsTheTenKnownBrowsersInOrder)
{
    const std::vector<KnownBrowserCapability> expected{
        {"com.apple.Safari", K::safari, false, M::safari, false, QString("Safari"), F::safari},
        {"com.google.Chrome", K::chrome, true, M::chromium, false, QString("Google Chrome"), F::chromium},
        {"com.microsoft.edgemac", K::edge, false, M::chromium, false, QString("Microsoft Edge"), F::chromium},
        {"org.mozilla.firefox", K::otherBrowser, false, std::nullopt, false, std::nullopt, F::firefox},
        {"com.brave.Browser", K::otherBrowser, false, M::chromium, false, QString("Brave Browser"), F::chromium},
        {"company.thebrowser.Browser", K::otherBrowser, false, std::nullopt, true, QString("Arc"), F::chromium},
        {"company.thebrowser.dia", K::otherBrowser, true, std::nullopt, false, QString("Dia"), F::chromium},
        {"com.vivaldi.Vivaldi", K::otherBrowser, false, M::chromium, false, QString("Vivaldi"), F::chromium},
        {"com.operasoftware.Opera", K::otherBrowser, false, M::chromium, false, QString("Opera"), F::chromium},
        {"net.imput.helium", K::otherBrowser, false, M::chromium, false, QString("Helium"), F::chromium},
    };
    EXPECT_EQ(BrowserCapabilityCatalog::rows(), expected);
    // Every row is found again through the index, whatever the letter case.
    for (const auto& row : expected)
        EXPECT_EQ(BrowserCapabilityCatalog::knownBrowser(row.bundleIdentifier.toUpper()), row) << qPrintable(row.bundleIdentifier);
}

TEST(BrowserCapabilityCatalog, LooksUpTrimmedCaseInsensitiveIdentifiersOnly)
{
    struct Case {
        std::optional<QString> identifier;
        std::optional<QString> found;
    };
    const QList<Case> cases{
        {QString(" COM.GOOGLE.CHROME\n"), QString("com.google.Chrome")},
        {QString("com.google.Chrome.canary"), std::nullopt},
        {std::nullopt, std::nullopt},
        {QString(""), std::nullopt},
        {QString(" \t\n"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto row = BrowserCapabilityCatalog::knownBrowser(c.identifier);
        EXPECT_EQ(row ? std::optional(row->bundleIdentifier) : std::nullopt, c.found) << qPrintable(c.identifier.value_or("<none>"));
    }
}

TEST(BrowserCapabilityCatalog, ListingTabsNeedsAutomationOnlyForTheScriptedBrowsers)
{
    struct Case {
        std::optional<QString> identifier;
        QString appName;
        std::optional<AutomationPermissionTarget> target;
    };
    const QList<Case> cases{
        {QString("com.google.chrome"), "", AutomationPermissionTarget{"Google Chrome", "com.google.Chrome"}},
        {QString("com.google.Chrome"), "Chrome Beta", AutomationPermissionTarget{"Chrome Beta", "com.google.Chrome"}},
        {QString(" company.thebrowser.dia "), "", AutomationPermissionTarget{"Dia", "company.thebrowser.dia"}},
        {QString("com.apple.Safari"), "", std::nullopt},
        {QString("org.mozilla.firefox"), "Firefox", std::nullopt},
        {QString("org.example.unknown"), "", std::nullopt},
        {QString("   "), "", std::nullopt},
        {std::nullopt, "Google Chrome", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserCapabilityCatalog::inventoryAutomationTarget(c.identifier, c.appName), c.target)
            << qPrintable(c.identifier.value_or("<none>"));
}

TEST(BrowserCapabilityCatalog, ActingOnTabsNeedsAutomationForMovableAndDetectedChromiumBrowsers)
{
    struct Case {
        std::optional<QString> identifier;
        QString appName;
        bool chromium;
        std::optional<AutomationPermissionTarget> target;
    };
    const QList<Case> cases{
        {QString("com.apple.Safari"), "", false, AutomationPermissionTarget{"Safari", "com.apple.Safari"}},
        {QString("com.microsoft.edgemac"), "Edge", false, AutomationPermissionTarget{"Edge", "com.microsoft.edgemac"}},
        // The caller's spelling of the identifier is kept, spaces and letter case included.
        {QString(" com.brave.Browser "), "", false, AutomationPermissionTarget{"Brave Browser", " com.brave.Browser "}},
        {QString("company.thebrowser.Browser"), "", false, std::nullopt},
        {QString("company.thebrowser.Browser"), "", true, AutomationPermissionTarget{"Arc", "company.thebrowser.Browser"}},
        {QString("company.thebrowser.dia"), "", true, std::nullopt},
        {QString("org.mozilla.firefox"), "", true, std::nullopt},
        {QString("org.example.shell"), "", false, std::nullopt},
        {QString("org.example.shell"), "", true, AutomationPermissionTarget{"org.example.shell", "org.example.shell"}},
        {QString("org.example.shell"), "Shell", true, AutomationPermissionTarget{"Shell", "org.example.shell"}},
        // Blank identifiers are like any unlisted one; an absent one never yields a target.
        {QString(""), "", true, AutomationPermissionTarget{"", ""}},
        {QString("  "), "", false, std::nullopt},
        {std::nullopt, "Chrome", true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserCapabilityCatalog::actionAutomationTarget(c.identifier, c.appName, c.chromium), c.target)
            << qPrintable(c.identifier.value_or("<none>")) << " chromium=" << c.chromium;
}
