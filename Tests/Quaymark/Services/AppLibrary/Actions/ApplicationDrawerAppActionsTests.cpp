#include "Quaymark/Services/AppLibrary/Actions/ApplicationDrawerActionsFixture.hpp"

#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"

namespace quaymark {
namespace drawer_app_actions_tests {

using namespace drawer_actions_fixture;

using AppActions = DrawerActionsTest;

TEST_F(AppActions, QuitAndReopenReopensInTheBackgroundOnceTheQuitFinished)
{
    actions->relaunch(alpha);
    EXPECT_EQ(workspace->terminated, QList<qint32>{5});
    scheduler.advance(seconds(3));
    EXPECT_TRUE(workspace->opened.isEmpty()) << "nothing opens while the old process runs";
    workspace->end(5);
    scheduler.advance(seconds(0.2));
    EXPECT_EQ(workspace->opened, QStringList{"/Applications/Alpha.app"});
    EXPECT_EQ(workspace->openActivates, QList<bool>{false});
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(alerts->shown.isEmpty());
}

TEST_F(AppActions, QuitAndReopenGivesUpAfterTwelveSecondsWithoutReopening)
{
    actions->relaunch(alpha);
    scheduler.advance(seconds(11.8));
    EXPECT_TRUE(alerts->shown.isEmpty()) << "still waiting";
    scheduler.advance(seconds(0.4));
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().first, QStringLiteral("Quit and Reopen Didn't Finish"));
    EXPECT_TRUE(alerts->shown.first().second.contains(QStringLiteral("“Alpha”")));
    EXPECT_TRUE(workspace->opened.isEmpty());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(AppActions, QuitAndReopenNeedsAnAddressFromTheProcessesNotTheEntry)
{
    workspace->applications = {process(5, QStringLiteral("com.example.alpha"), QString())};
    EXPECT_EQ(actions->relaunchURL(alpha, actions->liveRunningApplications(alpha)), std::nullopt);
    actions->relaunch(alpha);
    EXPECT_TRUE(workspace->terminated.isEmpty());

    ApplicationDrawerRuntimeItem owned = item(alpha, ApplicationDrawerRuntimeKind::helper, workspace->applications);
    owned.ownerAppURL = QUrl::fromLocalFile(QStringLiteral("/Applications/Owner.app"));
    runtimeItems.insert(alpha.id, owned);
    EXPECT_EQ(actions->relaunchURL(alpha, workspace->applications), owned.ownerAppURL);
}

TEST_F(AppActions, AQuitStillRunningAfterTheCheckOffersForceQuitForThoseProcesses)
{
    actions->quit(alpha);
    EXPECT_EQ(workspace->terminated, QList<qint32>{5});
    EXPECT_FALSE(actions->quitOffer(alpha).offersForceQuit);
    scheduler.advance(ApplicationDrawerRuntimeActions::quitCheckTimeout + seconds(0.2));
    EXPECT_TRUE(actions->drawerForceQuitRequestedAppIDs().contains(alpha.id));
    EXPECT_TRUE(actions->quitOffer(alpha).offersForceQuit);
    EXPECT_GE(refreshes, 1);
    // Once the marked process ends, Quit is offered again.
    workspace->end(5);
    EXPECT_FALSE(actions->quitOffer(alpha).offersForceQuit);
}

TEST_F(AppActions, AQuitThatFinishesInTimeLeavesNoMark)
{
    workspace->quitsWhenAsked = {5};
    actions->quit(alpha);
    scheduler.advance(ApplicationDrawerRuntimeActions::quitCheckTimeout + seconds(0.2));
    EXPECT_FALSE(actions->quitOffer(alpha).offersForceQuit);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(AppActions, WithARunningRecordTheCentralStateQuitsAndOffersForceQuit)
{
    records_ = {record(alpha)};
    ApplicationDrawerAppActions::QuitOffer offer = actions->quitOffer(alpha);
    ASSERT_TRUE(offer.record);
    EXPECT_FALSE(offer.offersForceQuit);
    actions->performQuit(alpha, offer);
    stateForceQuit = {alpha.id};
    offer = actions->quitOffer(alpha);
    EXPECT_TRUE(offer.offersForceQuit);
    actions->performQuit(alpha, offer);
    EXPECT_EQ(stateCalls, (QStringList{"quit " + alpha.id, "forceQuit " + alpha.id}));
    EXPECT_TRUE(workspace->terminated.isEmpty()) << "the central state asks the application itself";
}

TEST_F(AppActions, RunningRecordsSkipKeptOnesButThePlacementRecordCountsThem)
{
    RunningAppInfo kept = record(alpha, false, true);
    kept.id = QStringLiteral("path:/Applications/Alpha.app"); // another key scheme, same bundle
    records_ = {kept};
    EXPECT_EQ(actions->runningApp(alpha), std::nullopt);
    ASSERT_TRUE(actions->placementRunningApp(alpha));
    EXPECT_EQ(actions->placementRunningApp(alpha)->id, kept.id);
    records_ = {record(beta), kept};
    EXPECT_EQ(actions->runningApp(beta)->id, beta.id);
}

struct OpenCase {
    const char* name;
    std::optional<ApplicationDrawerRuntimeKind> kind;
    bool isQuaymark;
    bool isLink;
    bool opens;
    bool result;

    friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

class OpenCases : public DrawerActionsTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCases, OpenDecidesWhatToDo)
{
    const OpenCase& c = GetParam();
    if (c.kind) {
        platform::RunningApplication running = c.isQuaymark ? process(1000, QStringLiteral("org.quaymark.Quaymark"), QStringLiteral("/opt/Quaymark"))
                                                            : workspace->applications.first();
        workspace->applications.append(running);
        runtimeItems.insert(alpha.id, item(alpha, *c.kind, {running}));
    }
    if (c.isLink)
        links.insert(alpha.id, link(QStringLiteral("https://example.org")));
    EXPECT_EQ(actions->open(alpha), c.result) << c.name;
    scheduler.runDue();
    EXPECT_EQ(workspace->opened.size(), c.opens ? 1 : 0) << c.name;
    EXPECT_EQ(settingsOpens, c.isQuaymark ? 1 : 0) << c.name;
    EXPECT_EQ(stateCalls.contains(QStringLiteral("launch https://example.org")), c.isLink) << c.name;
    EXPECT_EQ(closes, c.result && !c.isQuaymark ? 1 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenCases,
    ::testing::Values(OpenCase{"installed", std::nullopt, false, false, true, true},
                      OpenCase{"helper", ApplicationDrawerRuntimeKind::helper, false, false, false, false},
                      OpenCase{"program", ApplicationDrawerRuntimeKind::program, false, false, true, true},
                      OpenCase{"itself", ApplicationDrawerRuntimeKind::program, true, false, false, true},
                      OpenCase{"link", std::nullopt, false, true, false, true}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(AppActions, AnOpenRecordsItsUseAndAFailedOneSaysSo)
{
    bool heard = false;
    actions->open(beta, [&](bool opened) { heard = opened; });
    scheduler.runDue();
    EXPECT_TRUE(heard);
    EXPECT_EQ(recorded, QStringList{beta.id});
    EXPECT_EQ(workspace->openActivates, QList<bool>{true});
    EXPECT_EQ(refreshes, 1);

    workspace->openFails = true;
    actions->open(beta);
    scheduler.runDue();
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().first, QStringLiteral("App Didn't Open"));
    EXPECT_EQ(recorded.size(), 1);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(AppActions, SavedAliasesAreNormalisedAndEmptyOnesRemoved)
{
    aliasesText = ApplicationSearchAliasCodec::encode({{beta.id, QStringLiteral("bb")}});
    actions->showSearchAliasEditor(alpha);
    EXPECT_EQ(editorStartText, QString());
    ASSERT_TRUE(saveAlias);
    saveAlias(QStringLiteral("  first   \n second  "));
    EXPECT_EQ(actions->appSearchAliases().value(alpha.id), QStringLiteral("first second"));
    EXPECT_EQ(actions->appSearchAliases().value(beta.id), QStringLiteral("bb")) << "read again, others kept";
    actions->showSearchAliasEditor(alpha);
    EXPECT_EQ(editorStartText, QStringLiteral("first second"));
    saveAlias(QStringLiteral("   "));
    EXPECT_FALSE(actions->appSearchAliases().contains(alpha.id));
}

TEST_F(AppActions, ARevealOfAVanishedAppSaysSoAndAHelperRevealsItsBundle)
{
    revealSucceeds = false;
    actions->revealInFinder(beta);
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().first, QStringLiteral("App Not Found"));

    const platform::RunningApplication helper = process(7, QStringLiteral("com.example.helper"), QStringLiteral("/Applications/Alpha.app/Contents/Helper.app"));
    workspace->applications.append(helper);
    runtimeItems.insert(alpha.id, item(alpha, ApplicationDrawerRuntimeKind::helper, {helper}));
    EXPECT_EQ(actions->finderRevealTargetURL(alpha), QUrl::fromLocalFile(QStringLiteral("/Applications/Alpha.app/Contents/Helper.app")));
    EXPECT_EQ(actions->finderRevealTargetURL(beta), beta.appURL);
}

TEST_F(AppActions, ALinkMatchesTheInstalledAppAtExactlyItsPath)
{
    EXPECT_EQ(actions->matchedLibraryApp(link(QStringLiteral("/Applications/Beta.app")))->id, beta.id);
    EXPECT_EQ(actions->matchedLibraryApp(link(QStringLiteral("/Applications/beta.app"))), std::nullopt) << "letter case counts";
    EXPECT_EQ(actions->matchedLibraryApp(link(QStringLiteral("https://example.org"))), std::nullopt);
}

TEST_F(AppActions, UninstallingASystemAppBeepsAndDoesNothingElse)
{
    LaunchpadAppInfo system = libraryApp(QStringLiteral("Clock"), QStringLiteral("/System/Applications/Clock.app"), QStringLiteral("com.example.clock"));
    actions->uninstall(system);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(AppUninstallService::isSystemApplication(QUrl::fromLocalFile(QStringLiteral("/System/Library/CoreServices/Finder.app"))));
    EXPECT_FALSE(AppUninstallService::isSystemApplication(alpha.appURL));
    EXPECT_TRUE(uninstaller->targets.isEmpty());
    actions->uninstall(alpha);
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(uninstaller->targets.size(), 1);
    EXPECT_EQ(uninstaller->targets.first().id, QStringLiteral("/Applications/Alpha.app"));
    EXPECT_EQ(uninstaller->targets.first().bundleIdentifier, QStringLiteral("com.example.alpha"));
    EXPECT_EQ(uninstaller->frames.first(), QRectF(100, 200, 780, 1064));
    uninstaller->finish();
    EXPECT_EQ(uninstalled, QStringList{alpha.id}) << "the library drops it once the uninstaller finished";
}

} // namespace drawer_app_actions_tests
} // namespace quaymark
