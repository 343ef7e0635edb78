#include "App/DockTiles/AppStateDockOrderState.hpp"

#include "Quaymark/Services/DockTiles/DockOrderTestState.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"

#include <QDir>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

TEST(AppStateDockOrderState, ADroppedApplicationReusesItsShortcutAndNeverAddsASecond)
{
    struct Case {
        const char* name;
        QList<ShortcutItem> shortcuts;
        QSet<QUuid> uncommon;
        std::optional<QUuid> existing;
        bool movesLinkToRow;
    };
    const QString path = entryPath("editor");
    const QList<Case> cases{
        {"no shortcut: a new one", {urlShortcut(uuidA, "https://a")}, {}, std::nullopt, false},
        {"a row shortcut is reused", {appShortcut(uuidA, path)}, {}, QUuid(uuidA), false},
        {"a drawer link moves to the row", {appShortcut(uuidB, path)}, {QUuid(uuidB)}, QUuid(uuidB), true},
        {"a path the drawer reads as no application is none", {appShortcut(uuidB, path + QStringLiteral("/"))}, {}, std::nullopt, false},
        {"the first of two is reused", {appShortcut(uuidA, path), appShortcut(uuidB, path)}, {}, QUuid(uuidA), false},
        {"another letter case is another application", {appShortcut(uuidA, entryPath("Editor"))}, {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        DockOrderInputs inputs;
        inputs.settings.shortcuts = c.shortcuts;
        inputs.uncommonShortcutIDs = c.uncommon;
        const auto pin = AppStateDockOrderState::quickAppPin(inputs, path);
        EXPECT_EQ(pin.existing, c.existing) << c.name;
        EXPECT_EQ(pin.movesLinkToRow, c.movesLinkToRow) << c.name;
    }
}

TEST(AppStateDockOrderState, TheDrawersPinningAndADropFindTheSameShortcut)
{
    // A shortcut written with a leading tilde, as the drawer's pinning reads it.
    const QString home = QDir::homePath();
    const QString path = home + QStringLiteral("/.local/share/applications/editor.desktop");
    DockOrderInputs inputs;
    inputs.settings.shortcuts = {urlShortcut(uuidA, "https://a"),
                                 appShortcut(uuidB, QStringLiteral("~/.local/share/applications/editor.desktop"))};
    const auto pin = AppStateDockOrderState::quickAppPin(inputs, path);
    EXPECT_EQ(pin.existing, QUuid(uuidB)) << "a drop reuses the shortcut the drawer would";
    EXPECT_EQ(DrawerLinkApp::shortcutIndex(inputs.settings.shortcuts, path, home), std::optional<qsizetype>(1));
}

TEST(AppStateDockOrderState, DrawerLinksAreOnlyTheUncommonShortcutsOfThePath)
{
    DockOrderInputs inputs;
    inputs.settings.shortcuts = {appShortcut(uuidA, entryPath("editor")), appShortcut(uuidB, entryPath("editor")),
                                 appShortcut(uuidC, entryPath("viewer"))};
    inputs.uncommonShortcutIDs = {QUuid(uuidB), QUuid(uuidC)};
    const DockOrderInputs before = inputs;
    EXPECT_EQ(AppStateDockOrderState::drawerLinks(inputs, entryPath("editor")), QList<QUuid>{QUuid(uuidB)});
    EXPECT_TRUE(AppStateDockOrderState::drawerLinks(inputs, entryPath("other")).isEmpty());
    EXPECT_EQ(inputs.settings, before.settings) << "a query changes no setting";
}

} // namespace
