// The name tests of the bundle-identifier folder, small-name and known-application stages.

#include "Services/AppUninstall/Scan/AppUninstallBundleIDFolderMatches.hpp"
#include "Services/AppUninstall/Scan/AppUninstallKnownAppRules.hpp"
#include "Services/AppUninstall/Scan/AppUninstallNameLocations.hpp"
#include "Services/AppUninstall/Scan/AppUninstallSmallNameMatches.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace app_uninstall_name_tests_test {

struct FolderNameCase {
    AppUninstallBundleIDFolderMatches::NameTest test;
    const char* name;
    bool passes;
};

TEST(AppUninstallBundleIDFolderMatches, NameTestsFollowTheirCaseAndSeparatorRules)
{
    using enum AppUninstallBundleIDFolderMatches::NameTest;
    const FolderNameCase cases[] = {
        {preference, "com.example.app.0F1E2D3C.plist", true},
        {preference, "COM.Example.App-extra.plist", true},
        {preference, "com.example.app_x.plist", true},
        {preference, "com.example.app.plist", true},
        {preference, "com.example.app.plist.bak", false},
        {preference, "com.example.application.plist", false},
        {preference, "com.example.app.PLIST", false},
        {launch, "com.example.app.helper.plist", true},
        {launch, "com.example.app.plist", true},
        {launch, "Com.Example.App.plist", false},
        {launch, "com.example.app-helper.plist", false},
        {recentDocuments, "com.example.app.sfl2", true},
        {recentDocuments, "com.example.app.sfl3", true},
        {recentDocuments, "com.example.app.sfl4", true},
        {recentDocuments, "com.example.app.sfl", false},
        {recentDocuments, "com.example.app.sfl2.bak", false},
        {receipt, "com.example.app.bom", true},
        {receipt, "com.example.app.plist", true},
        {receipt, "com.example.app.pkg.bom", true},
        {receipt, "com.example.app.pkg.plist", true},
        {receipt, "com.example.appx.bom", false},
        {receipt, "com.example.app.pkg.txt", false},
    };
    for (const FolderNameCase& c : cases)
        EXPECT_EQ(AppUninstallBundleIDFolderMatches::passes(c.test, QString::fromUtf8(c.name), "com.example.app"), c.passes)
            << c.name;
}

TEST(AppUninstallBundleIDFolderMatches, RowsRunInTheirOrderWithTheirReasons)
{
    const auto rows = AppUninstallBundleIDFolderMatches::rows();
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_STREQ(rows[0].folder, "/Library/Preferences/ByHost");
    EXPECT_STREQ(rows[0].reason.key, "uninstall.reason.byHost");
    EXPECT_EQ(rows[2].base, AppUninstallBundleIDFolderMatches::Base::system);
    EXPECT_STREQ(rows[6].reason.defaultValue, "Group Container bundle ID match: %@");
    EXPECT_EQ(rows[6].kind, AppUninstallBundleIDFolderMatches::EntryKind::folder);
    EXPECT_EQ(rows[11].kind, AppUninstallBundleIDFolderMatches::EntryKind::file);
    EXPECT_STREQ(rows[13].folder, "/private/var/db/receipts");
}

TEST(AppUninstallNameLocations, ProbesThirtyHomeAndTwelveSystemLocationsPerVariant)
{
    const QStringList paths = AppUninstallNameLocations::paths("foobar", AppUninstallRoots::underHome("/home/u", "/root-of-test"));
    ASSERT_EQ(paths.size(), 42);
    EXPECT_EQ(paths.at(0), "/home/u/Library/Application Support/foobar");
    EXPECT_EQ(paths.at(13), "/home/u/Library/PreferencePanes/foobar.prefPane");
    EXPECT_EQ(paths.at(14), "/home/u/Library/foobar");
    EXPECT_EQ(paths.at(25), "/home/u/.config/foobar");
    EXPECT_EQ(paths.at(28), "/home/u/.foobar");
    EXPECT_EQ(paths.at(29), "/home/u/.foobarrc");
    EXPECT_EQ(paths.at(30), "/root-of-test/Library/Application Support/foobar");
    EXPECT_EQ(paths.at(41), "/root-of-test/Users/Shared/foobar");
}

TEST(AppUninstallSmallNameMatches, StrongVariantsDropShortAndCommonWords)
{
    EXPECT_EQ(AppUninstallSmallNameMatches::strongNameVariants({"Notes", "notes", "Foo", "FooBar", "Helper", "Music Pro"}),
              QStringList({"FooBar", "Music Pro"}));
    EXPECT_TRUE(AppUninstallSmallNameMatches::strongNameVariants({"Notes", "notes", "Sync"}).isEmpty());
}

TEST(AppUninstallSmallNameMatches, SeparatedNameTestNeedsTheStemAloneOrASeparator)
{
    const std::pair<const char*, bool> cases[] = {
        {"Notes", true},         {"Notes Backup", true}, {"notes-old", true}, {"NOTES_1", true},
        {"notes.v2", true},      {"Notebook", false},    {"MyNotes", false},  {"Notes+", false},
    };
    for (const auto& [name, passes] : cases)
        EXPECT_EQ(AppUninstallSmallNameMatches::isSeparatedNameMatch(QString::fromUtf8(name), "notes"), passes) << name;
}

TEST(AppUninstallSmallNameMatches, DiagnosticPrefixesComeInOrderOnceAndTrimmed)
{
    EXPECT_EQ(AppUninstallSmallNameMatches::diagnosticPrefixes(QString("FooBar"), "Foo Bar", {"Foo Bar", "FooBar", "fb"}),
              QStringList({"FooBar", "Foo Bar", "Foo Bar Helper", "FooBar Helper", "fb Helper"}));
    EXPECT_EQ(AppUninstallSmallNameMatches::diagnosticPrefixes(std::nullopt, " X ", {}), QStringList());
}

TEST(AppUninstallSmallNameMatches, ReportAndLaunchNameTests)
{
    const QStringList prefixes{"FooBar"};
    EXPECT_TRUE(AppUninstallSmallNameMatches::isDiagnosticReportMatch("FooBar-2024-05-01-101112.ips", prefixes));
    EXPECT_TRUE(AppUninstallSmallNameMatches::isDiagnosticReportMatch("FooBar_2024.crash", prefixes));
    EXPECT_TRUE(AppUninstallSmallNameMatches::isDiagnosticReportMatch("FooBar.x.spin", prefixes));
    EXPECT_FALSE(AppUninstallSmallNameMatches::isDiagnosticReportMatch("FooBarX-2024.ips", prefixes));
    EXPECT_FALSE(AppUninstallSmallNameMatches::isDiagnosticReportMatch("foobar-2024.ips", prefixes));
    EXPECT_FALSE(AppUninstallSmallNameMatches::isDiagnosticReportMatch("FooBar-2024.txt", prefixes));

    EXPECT_TRUE(AppUninstallSmallNameMatches::isCrashReporterMatch("FooBar_1A2B3C.plist", {"FooBar"}));
    EXPECT_FALSE(AppUninstallSmallNameMatches::isCrashReporterMatch("FooBar.plist", {"FooBar"}));
    EXPECT_FALSE(AppUninstallSmallNameMatches::isCrashReporterMatch("ab_1.plist", {"ab"}));

    EXPECT_TRUE(AppUninstallSmallNameMatches::isLaunchItemNameMatch("org.example.FooBarSync.plist", {"foobar"}));
    EXPECT_FALSE(AppUninstallSmallNameMatches::isLaunchItemNameMatch("com.apple.foobar.plist", {"foobar"}));
    EXPECT_FALSE(AppUninstallSmallNameMatches::isLaunchItemNameMatch("org.example.foobar.plist.bak", {"foobar"}));
}

struct RuleCase {
    const char* name;
    QStringList bundleIDs;
    AppUninstallKnownAppRules::Rule rule;
    bool fires;
};

TEST(AppUninstallKnownAppRules, RulesFireOnTheirNamesAndIdentifiers)
{
    using enum AppUninstallKnownAppRules::Rule;
    const RuleCase cases[] = {
        {"Zed", {"dev.zed.Zed"}, zed, false},
        {"Zed Preview", {"dev.zed.Zed-Preview"}, zed, true},
        {"Zed Preview", {"Dev.Zed.Zed-Preview"}, zed, false},
        {"DevEco Studio", {}, devEco, true},
        {"Studio", {"com.huawei.deveco.studio"}, devEco, true},
        {"Android Studio", {}, androidStudio, true},
        {"AS", {"com.google.android.studio"}, androidStudio, true},
        {"AS", {"com.example.android"}, androidStudio, false},
        {"Xcode", {}, xcode, true},
        {"Visual Studio Code", {"com.microsoft.VSCode"}, vsCode, true},
        {"Visual Studio Code", {}, vsCode, false},
        {"Visual Studio Code", {"code"}, vsCode, true},
        {"Code", {"com.visualstudio.code"}, vsCode, true},
        {"Code::Blocks", {"codeblocks"}, vsCode, false},
        {"PyCharm CE", {}, jetBrains, true},
        {"Toolbox", {"com.jetbrains.toolbox"}, jetBrains, true},
        {"Docker Desktop", {}, docker, true},
        {"Maestro Studio", {}, maestroStudio, true},
        {"Anki", {}, anki, true},
        {"Anki Sync", {}, anki, false},
        {"Anki Sync", {"net.ankiweb.anki"}, anki, true},
        {"Unity Hub", {}, unity, true},
        {"UnityHub", {}, unity, true},
        {"Unity", {}, unity, true},
        {"Community Notes", {}, unity, false},
        {"Opportunity", {}, unity, false},
        {"Hub", {"com.unity3d.unityhub"}, unity, true},
        {"Hub", {"com.example.community"}, unity, false},
        {"Unreal Engine", {}, unreal, true},
        {"Godot", {}, godot, true},
        {"Launcher", {"com.raycast.macos"}, raycast, true},
        {"Raycast Beta", {}, raycast, true},
    };
    for (const RuleCase& c : cases) {
        const auto inputs = AppUninstallKnownAppRules::makeInputs(QString::fromUtf8(c.name), c.bundleIDs, c.bundleIDs, {});
        EXPECT_EQ(AppUninstallKnownAppRules::fires(c.rule, inputs), c.fires) << c.name << " " << c.bundleIDs.join(',').toStdString();
    }
}

TEST(AppUninstallKnownAppRules, VSCodeRulePicksItsEdition)
{
    const auto insiders = AppUninstallKnownAppRules::makeInputs("Code", {"com.microsoft.VSCodeInsiders"}, {}, {});
    EXPECT_STREQ(AppUninstallKnownAppRules::leftovers(AppUninstallKnownAppRules::Rule::vsCode, insiders)[0].suffix, "/.vscode-insiders");
    const auto stable = AppUninstallKnownAppRules::makeInputs("Visual Studio Code", {"com.microsoft.VSCode"}, {}, {});
    EXPECT_STREQ(AppUninstallKnownAppRules::leftovers(AppUninstallKnownAppRules::Rule::vsCode, stable)[0].suffix, "/.vscode");
    const auto insidersByName = AppUninstallKnownAppRules::makeInputs("Code Insiders", {"com.microsoft.VSCode"}, {}, {});
    EXPECT_STREQ(AppUninstallKnownAppRules::leftovers(AppUninstallKnownAppRules::Rule::vsCode, insidersByName)[0].suffix,
                 "/.vscode-insiders");
}

TEST(AppUninstallKnownAppRules, JetBrainsEntriesMatchAVariantAloneOrSeparated)
{
    const std::pair<const char*, bool> cases[] = {
        {"PyCharm", true}, {"pycharm-ce", true}, {"PyCharm.bak", true}, {"PyCharm 2024", true},
        {"PyCharm2024.1", false}, {"PyCharmCE", false},
    };
    for (const auto& [name, matches] : cases)
        EXPECT_EQ(AppUninstallKnownAppRules::isJetBrainsVariantMatch(QString::fromUtf8(name), {"PyCharm"}), matches) << name;
    EXPECT_FALSE(AppUninstallKnownAppRules::isJetBrainsVariantMatch("PyCharm", {}));
}

} // namespace app_uninstall_name_tests_test
