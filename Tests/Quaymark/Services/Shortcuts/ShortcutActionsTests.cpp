#include "Quaymark/Services/Shortcuts/ShortcutTestState.hpp"

#include "Services/Shortcuts/DrawerShortcuts.hpp"
#include "Services/Shortcuts/ShortcutActions.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The shortcut tile menu's actions: placements move or delete the shortcut and are saved; delete
// hides the Trash and switches a drawer shortcut's preference off; edit finds the first match.

using namespace quaymark;

namespace {

class ShortcutActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(path());
        store->updateConfiguration([&](QuaymarkConfiguration& c) {
            c.appSettings.shortcuts = {web, TrashShortcut::item(), DrawerShortcuts::item(DrawerShortcutKind::finder)};
            c.appSettings.showTrash = true;
        });
        state = std::make_unique<ShortcutTestState>(store.get());
        IconFlight::observerForTesting = [this](const IconFlight::Request& request) { flights.append(request); };
    }
    void TearDown() override
    {
        IconFlight::observerForTesting = {};
        IconFlight::landAll();
    }
    QString path() const { return dir.filePath(QStringLiteral("configuration.json")); }

    ShortcutActions make(bool onScreen, bool motion)
    {
        ShortcutActionsEnvironment env;
        env.configuration = store.get();
        env.motionAllowed = [motion] { return motion; };
        env.holdGap = [this](const QString& key) { heldGaps.append(key); };
        if (onScreen)
            env.tileFrame = [](const QUuid&) { return std::optional(QRectF(10, 10, 36, 36)); };
        env.openEditor = [this](const ShortcutItem& shortcut, bool isUncommon, bool isNew) {
            edits.append({shortcut, isUncommon, isNew});
        };
        return ShortcutActions(*state, std::move(env));
    }

    // What the file holds once written.
    QuaymarkConfiguration saved()
    {
        EXPECT_TRUE(store->flush().has_value());
        QuaymarkConfigurationStore reopened(path());
        return reopened.withConfiguration([](const QuaymarkConfiguration& c) { return c; });
    }

    struct Edit {
        ShortcutItem shortcut;
        bool isUncommon;
        bool isNew;
    };
    QTemporaryDir dir;
    ShortcutItem web = letterShortcut('W');
    std::unique_ptr<QuaymarkConfigurationStore> store;
    std::unique_ptr<ShortcutTestState> state;
    QList<IconFlight::Request> flights;
    QStringList heldGaps;
    QList<Edit> edits;
};

bool actionsTestContains(const QList<ShortcutItem>& shortcuts, const QUuid& id)
{
    return std::any_of(shortcuts.cbegin(), shortcuts.cend(), [&](const ShortcutItem& s) { return s.id == id; });
}

TEST_F(ShortcutActionsTest, PinInQuickAppsMovesTheShortcutAndIsSaved)
{
    ShortcutActions actions = make(true, true);
    actions.setPinned(true, web);
    EXPECT_TRUE(state->uncommonShortcutIDs().contains(web.id));
    const QuaymarkConfiguration file = saved();
    EXPECT_TRUE(file.uncommonShortcutIDs.contains(web.id));
    EXPECT_TRUE(actionsTestContains(file.appSettings.shortcuts, web.id)) << "moved, not deleted";

    // Keep in Dock on again: back in the main panel, no flight.
    flights.clear();
    actions.setKeptInDock(true, web);
    EXPECT_FALSE(saved().uncommonShortcutIDs.contains(web.id));
    EXPECT_TRUE(actionsTestContains(saved().appSettings.shortcuts, web.id));
    EXPECT_TRUE(flights.isEmpty());
}

TEST_F(ShortcutActionsTest, TurningKeepInDockOffDeletesAfterTheVanishingFlightAndHeldGap)
{
    struct Case {
        const char* name;
        bool onScreen;
        bool motion;
        int flights;
        int gaps;
    };
    const Case cases[] = {
        {"on screen with motion", true, true, 1, 1},
        {"on screen, reduced motion: no gap", true, false, 1, 0},
        {"not on screen", false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        flights.clear();
        heldGaps.clear();
        ShortcutActions actions = make(c.onScreen, c.motion);
        actions.setKeptInDock(false, web);
        EXPECT_FALSE(actionsTestContains(saved().appSettings.shortcuts, web.id)) << c.name;
        EXPECT_EQ(flights.size(), c.flights) << c.name;
        if (!flights.isEmpty()) {
            EXPECT_FALSE(flights.first().to.has_value()) << c.name << ": the icon vanishes in place";
        }
        EXPECT_EQ(heldGaps.size(), c.gaps) << c.name;
        if (!heldGaps.isEmpty()) {
            EXPECT_EQ(heldGaps.first(), QStringLiteral("s:") + web.id.toString(QUuid::WithoutBraces).toUpper()) << c.name;
        }
    }
}

TEST_F(ShortcutActionsTest, DeleteHidesTheTrashAndSwitchesADrawerShortcutOff)
{
    ShortcutActions actions = make(false, false);
    actions.deleteShortcut(TrashShortcut::id);
    QuaymarkConfiguration file = saved();
    EXPECT_FALSE(file.appSettings.showTrash);
    EXPECT_TRUE(actionsTestContains(file.appSettings.shortcuts, TrashShortcut::id)) << "the Trash entry stays";

    const QUuid finder = drawerShortcutID(DrawerShortcutKind::finder);
    state->setUncommonShortcutIDs({finder});
    actions.deleteShortcut(finder);
    file = saved();
    EXPECT_FALSE(actionsTestContains(file.appSettings.shortcuts, finder));
    EXPECT_FALSE(file.uncommonShortcutIDs.contains(finder));
    EXPECT_FALSE(file.finderDrawerShortcutEnabled);
    DrawerShortcuts::syncWithPreferences(*state, *store);
    EXPECT_FALSE(actionsTestContains(state->settings().shortcuts, finder)) << "the next sync does not bring it back";

    // An id no longer stored: nothing changes.
    const int writes = state->settingsWrites;
    actions.deleteShortcut(QUuid::createUuid());
    actions.setPinned(false, letterShortcut('Z'));
    EXPECT_EQ(state->settingsWrites, writes);
}

TEST_F(ShortcutActionsTest, EditOpensTheFirstStoredShortcutAndNewOpensABlankOne)
{
    ShortcutItem twin = web;
    twin.title = QStringLiteral("Twin");
    state->m_settings.shortcuts.append(twin);
    state->m_uncommon = {web.id};
    ShortcutActions actions = make(false, false);
    actions.editShortcut(web.id);
    actions.editShortcut(QUuid::createUuid());
    actions.newShortcut();
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[0].shortcut.title, web.title);
    EXPECT_TRUE(edits[0].isUncommon);
    EXPECT_FALSE(edits[0].isNew);
    EXPECT_TRUE(edits[1].isNew);
    EXPECT_FALSE(edits[1].isUncommon);
    EXPECT_TRUE(edits[1].shortcut.value.isEmpty());
}

} // namespace
