#include "App/DockTiles/AppStateDockOrderState.hpp"

#include "Quaymark/Services/DockTiles/DockOrderTestState.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"

#include <QDir>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

TEST(AppStateDockOrderState, TheDrawersPinningFindsAShortcutWrittenWithATilde)
{
    // A shortcut written with a leading tilde, as the drawer's pinning reads it.
    const QString home = QDir::homePath();
    const QString path = home + QStringLiteral("/.local/share/applications/editor.desktop");
    DockOrderInputs inputs;
    inputs.settings.shortcuts = {urlShortcut(uuidA, "https://a"),
                                 appShortcut(uuidB, QStringLiteral("~/.local/share/applications/editor.desktop"))};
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
