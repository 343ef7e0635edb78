// The player section: the blocked sources in blocking order with their names, the count and the
// empty text, Unblock through the central state, the reveal request that opens the list, and the
// section's absence while the player is off.
#include "Quaymark/Views/Settings/Dock/DockSettingsFixture.hpp"

#include "Views/Settings/Dock/PlayerSettingsSection.hpp"

#include <QLabel>

using namespace quaymark;
using namespace quaymark::docksettings;

namespace {

QStringList keysOf(const QList<PlayerBlockedSourceRow*>& rows)
{
    QStringList keys;
    for (const PlayerBlockedSourceRow* row : rows)
        keys.append(row->key());
    return keys;
}

} // namespace

TEST(PlayerBlockedSourceRowTest, NamesASourceByItsKey)
{
    const PlayerBlockedApplicationLookup lookup = [](const QString& bundleID) -> std::optional<PlayerBlockedApplication> {
        if (bundleID == QStringLiteral("org.example.player"))
            return PlayerBlockedApplication{QStringLiteral("/usr/share/applications/player.desktop"), QStringLiteral("Player.app"), {}};
        if (bundleID == QStringLiteral("org.example.apptool"))
            return PlayerBlockedApplication{QStringLiteral("/opt/x"), QStringLiteral("My.appTool.app"), {}};
        return std::nullopt;
    };
    const struct {
        const char* name;
        QString key;
        QString shown;
    } cases[] = {
        {"a site shows its host", QStringLiteral("web:music.example.com"), QStringLiteral("music.example.com")},
        {"an installed application its name without .app", QStringLiteral("app:org.example.player"), QStringLiteral("Player")},
        {"every .app goes", QStringLiteral("app:org.example.apptool"), QStringLiteral("MyTool")},
        {"a missing application its bundle identifier", QStringLiteral("app:org.example.gone"), QStringLiteral("org.example.gone")},
        {"any other key is a site", QStringLiteral("xyz:thing"), QStringLiteral("thing")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerBlockedSourceRow::displayName(c.key, lookup), c.shown) << c.name;
    }
}

TEST_F(DockSettingsFixture, TheBlockedListShowsTheSourcesInOrderAndUnblockRemovesThem)
{
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    PlayerSettingsSection* section = dock->playerSection();
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->objectName(), PlayerSettingsSection::sectionAnchorID);
    EXPECT_FALSE(section->showsBlocked());
    EXPECT_TRUE(section->countLabel()->text().contains(QLatin1Char('0')));

    // Open with nothing blocked: only the empty text.
    section->disclosureButton()->click();
    EXPECT_TRUE(section->showsBlocked());
    EXPECT_TRUE(section->rows().isEmpty());
    ASSERT_NE(section->emptyLabel(), nullptr);

    const QStringList blocked = {QStringLiteral("web:video.example.org"), QStringLiteral("app:com.apple.Music"),
                                 QStringLiteral("web:radio.example.net")};
    state->setBlockedPlayerSources(blocked);
    EXPECT_EQ(keysOf(section->rows()), blocked) << "blocking order, no sorting";
    EXPECT_EQ(section->emptyLabel(), nullptr);
    EXPECT_TRUE(section->countLabel()->text().contains(QLatin1Char('3')));

    // Closing hides the rows but keeps the count.
    section->disclosureButton()->click();
    EXPECT_TRUE(section->rows().isEmpty());
    EXPECT_TRUE(section->countLabel()->text().contains(QLatin1Char('3')));
    section->disclosureButton()->click();

    const struct {
        QString key;
        QStringList left;
    } unblocks[] = {
        {QStringLiteral("app:com.apple.Music"), {QStringLiteral("web:video.example.org"), QStringLiteral("web:radio.example.net")}},
        {QStringLiteral("web:video.example.org"), {QStringLiteral("web:radio.example.net")}},
        {QStringLiteral("web:radio.example.net"), {}},
    };
    for (const auto& u : unblocks) {
        PlayerBlockedSourceRow* target = nullptr;
        for (PlayerBlockedSourceRow* row : section->rows())
            if (row->key() == u.key)
                target = row;
        ASSERT_NE(target, nullptr) << u.key.toStdString();
        target->unblockButton()->click();
        EXPECT_EQ(state->blockedPlayerSources(), u.left) << u.key.toStdString();
        EXPECT_EQ(keysOf(section->rows()), u.left) << u.key.toStdString();
    }
    EXPECT_TRUE(section->showsBlocked()) << "unblocking the last source leaves the list open";
    EXPECT_NE(section->emptyLabel(), nullptr);
}

TEST_F(DockSettingsFixture, TheRevealRequestOpensTheListWhenMadeAndWhenItComesOn)
{
    state->setBlockedPlayerSources({QStringLiteral("web:video.example.org")});
    const struct {
        const char* name;
        bool requestedBeforeShowing;
    } cases[] = {
        {"asked before the page shows", true},
        {"asked while the page shows", false},
    };
    for (const auto& c : cases) {
        state->setRevealsBlockedPlayerSources(c.requestedBeforeShowing);
        view.reset();
        DockSettingsPage* dock = showDockPage();
        ASSERT_NE(dock, nullptr) << c.name;
        PlayerSettingsSection* section = dock->playerSection();
        ASSERT_NE(section, nullptr) << c.name;
        EXPECT_EQ(section->showsBlocked(), c.requestedBeforeShowing) << c.name;
        state->setRevealsBlockedPlayerSources(true);
        EXPECT_TRUE(section->showsBlocked()) << c.name;
        EXPECT_EQ(section->rows().size(), 1) << c.name;
        EXPECT_TRUE(view->scrollToAnchor(PlayerSettingsSection::sectionAnchorID)) << c.name;
        state->setRevealsBlockedPlayerSources(false);
        EXPECT_TRUE(section->showsBlocked()) << c.name << ": only the user closes the list";
    }
}

TEST_F(DockSettingsFixture, ThePlayerSectionIsAbsentWhileThePlayerIsOff)
{
    DockSettingsPage* dock = showDockPage();
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(dock->playerSection(), nullptr);
    setAppSetting(&AppSettings::showPlayer, false);
    EXPECT_EQ(dock->playerSection(), nullptr);
    EXPECT_FALSE(view->scrollToAnchor(PlayerSettingsSection::sectionAnchorID)) << "no target to scroll to";
    setAppSetting(&AppSettings::showPlayer, true);
    EXPECT_NE(dock->playerSection(), nullptr);
    EXPECT_TRUE(view->scrollToAnchor(PlayerSettingsSection::sectionAnchorID));
}
