#include "Quaymark/Services/AppLibrary/Actions/ApplicationDrawerActionsFixture.hpp"

#include "Services/AppLibrary/Actions/ApplicationDrawerHoverActions.hpp"

namespace quaymark {
namespace drawer_hover_actions_tests {

using namespace drawer_actions_fixture;

// "id symbol help" of each button.
QStringList described(const QList<ApplicationDrawerHoverAction>& actions)
{
    QStringList out;
    for (const ApplicationDrawerHoverAction& action : actions) {
        EXPECT_TRUE(action.isDestructive);
        out << QStringLiteral("%1 %2 %3").arg(action.id, action.systemName, action.help);
    }
    return out;
}

struct HoverCase {
    const char* name;
    std::function<void(DrawerActionsTest&)> arrange;
    bool onBeta; // else on Alpha
    QStringList expected;

    friend void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.name; }
};

class HoverCases : public DrawerActionsTest, public ::testing::WithParamInterface<HoverCase> {
public:
    using DrawerActionsTest::item;
    using DrawerActionsTest::link;
    using DrawerActionsTest::record;
};

TEST_P(HoverCases, TheBarOffersWhatTheEntrysStateAllows)
{
    const HoverCase& c = GetParam();
    if (c.arrange)
        c.arrange(*this);
    QStringList expected;
    for (QString line : c.expected)
        expected << line.replace(QStringLiteral("ALPHA"), alpha.id).replace(QStringLiteral("BETA"), beta.id);
    EXPECT_EQ(described(ApplicationDrawerHoverActions::hoverActions(*actions, c.onBeta ? beta : alpha)), expected) << c.name;
}

using HoverBar = DrawerActionsTest;

const auto helperProcess = [] {
    return process(7, QStringLiteral("com.example.helper"), QStringLiteral("/Applications/Alpha.app/Contents/Helper.app"),
                   platform::ActivationPolicy::Prohibited);
};

INSTANTIATE_TEST_SUITE_P(
    Cases, HoverCases,
    ::testing::Values(
        HoverCase{"not running", {}, true, {}},
        HoverCase{"running", {}, false, {"ALPHA:quit power Quit"}},
        HoverCase{"running, record", [](DrawerActionsTest& t) { t.records_ = {HoverCases::record(t.alpha)}; }, false, {"ALPHA:quit power Quit"}},
        HoverCase{"running, quit asked", [](DrawerActionsTest& t) {
                      t.records_ = {HoverCases::record(t.alpha)};
                      t.stateForceQuit = {t.alpha.id};
                  }, false, {"ALPHA:quit xmark.octagon.fill Force Quit"}},
        HoverCase{"kept only", [](DrawerActionsTest& t) { t.records_ = {HoverCases::record(t.beta, false, true)}; }, true, {}},
        HoverCase{"itself", [](DrawerActionsTest& t) {
                      const auto own = process(1000, QStringLiteral("org.quaymark.Quaymark"), QStringLiteral("/opt/Quaymark"));
                      t.workspace->applications.append(own);
                      t.runtimeItems.insert(t.alpha.id, HoverCases::item(t.alpha, ApplicationDrawerRuntimeKind::program, {own}));
                  }, false, {}},
        HoverCase{"helper", [](DrawerActionsTest& t) {
                      t.workspace->applications.append(helperProcess());
                      t.runtimeItems.insert(t.alpha.id, HoverCases::item(t.alpha, ApplicationDrawerRuntimeKind::helper, {helperProcess()}));
                  }, false, {"ALPHA:runtimeQuit power Quit"}},
        HoverCase{"menu bar item without processes", [](DrawerActionsTest& t) {
                      t.runtimeItems.insert(t.beta.id, HoverCases::item(t.beta, ApplicationDrawerRuntimeKind::menuBar,
                                                                        {process(8, QStringLiteral("com.example.beta"), QStringLiteral("/Applications/Beta.app"))}));
                  }, true, {}},
        HoverCase{"web link without tabs", [](DrawerActionsTest& t) {
                      t.links.insert(t.beta.id, HoverCases::link(QStringLiteral("https://example.org")));
                      ApplicationDrawerCentralState& state = t.actions->centralState();
                      state.webLinkTabs = [](const ShortcutItem&) { return ApplicationDrawerWebLinkTabs{true, 0, [] {}}; };
                  }, true, {}},
        HoverCase{"web link with tabs", [](DrawerActionsTest& t) {
                      t.links.insert(t.beta.id, HoverCases::link(QStringLiteral("https://example.org")));
                      ApplicationDrawerCentralState& state = t.actions->centralState();
                      state.webLinkTabs = [](const ShortcutItem&) { return ApplicationDrawerWebLinkTabs{true, 2, [] {}}; };
                  }, true, {"BETA:closeAllTabs power Close All Tabs"}},
        HoverCase{"link to a running app", [](DrawerActionsTest& t) {
                      t.links.insert(t.beta.id, HoverCases::link(QStringLiteral("/Applications/Alpha.app")));
                  }, true, {"ALPHA:quit power Quit"}}),
    [](const ::testing::TestParamInfo<HoverCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(HoverBar, TheHelpersButtonAsksBeforeItQuitsAndForceQuitsOnceMarked)
{
    workspace->applications.append(helperProcess());
    runtimeItems.insert(alpha.id, item(alpha, ApplicationDrawerRuntimeKind::helper, {helperProcess()}));
    QList<ApplicationDrawerHoverAction> bar = ApplicationDrawerHoverActions::hoverActions(*actions, alpha);
    ASSERT_EQ(bar.size(), 1);
    bar.first().action();
    EXPECT_EQ(alerts->confirmations, 1);
    EXPECT_TRUE(workspace->terminated.isEmpty());
}

TEST_F(HoverBar, TheQuitButtonEndsTheProcesses)
{
    workspace->quitsWhenAsked = {5};
    QList<ApplicationDrawerHoverAction> bar = ApplicationDrawerHoverActions::hoverActions(*actions, alpha);
    ASSERT_EQ(bar.size(), 1);
    bar.first().action();
    EXPECT_EQ(workspace->terminated, QList<qint32>{5});
    EXPECT_TRUE(ApplicationDrawerHoverActions::hoverActions(*actions, alpha).isEmpty());
}

} // namespace drawer_hover_actions_tests
} // namespace quaymark
