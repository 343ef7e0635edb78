// A volume card over the started program's central state: its clicks eject and mount the demo
// desktop's disk, and the card follows the list the state publishes.
#include "App/Volumes/VolumeCardEnvironmentWiring.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/Volumes/VolumeCardView.hpp"

#include <QTest>

namespace quaymark {
namespace volume_card_startup_tests {

class VolumeCardStartup : public DemoDesktopStartup {
protected:
    std::optional<MountedVolumeInfo> listed(const QString& name) const
    {
        for (const MountedVolumeInfo& v : delegate->appState()->mountedVolumes())
            if (v.name == name)
                return v;
        return std::nullopt;
    }

    // The list as the state publishes it, the card given each new one (as its container does).
    bool waitForListed(VolumeCardView& card, bool mounted)
    {
        for (int round = 0; round < 200; ++round) {
            scheduler.advance(std::chrono::milliseconds(100));
            QCoreApplication::processEvents();
            if (const auto v = listed(QStringLiteral("Backup")); v && v->isMounted() == mounted) {
                card.setVolume(*v);
                return true;
            }
            QTest::qWait(5);
        }
        return false;
    }
};

TEST_F(VolumeCardStartup, TheCardsClicksEjectAndMountTheDiskThroughTheCentralState)
{
    loadDemoDesktop();
    startDelegate();
    AppState& state = *delegate->appState();
    state.refreshMountedVolumes();
    QWidget host;
    VolumeCardView* card = nullptr;
    for (int round = 0; round < 200 && !listed(QStringLiteral("Backup")); ++round) {
        scheduler.advance(std::chrono::milliseconds(100));
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
    const std::optional<MountedVolumeInfo> backup = listed(QStringLiteral("Backup"));
    ASSERT_TRUE(backup && backup->isMounted());
    QStringList revealed;
    card = new VolumeCardView(volumeCardEnvironment(state, [&](const QUrl& url) { revealed << url.toLocalFile(); }), *backup,
                              280, nullptr, &host);
    host.show();
    EXPECT_EQ(card->actionHelp(), "Eject");

    QTest::mouseClick(card->ejectButton(), Qt::LeftButton, {}, card->ejectButton()->rect().center());
    ASSERT_TRUE(waitForListed(*card, false)) << "the disk is ejected and listed unmounted";
    EXPECT_TRUE(desktop->volumes().mountedVolumes().isEmpty());
    EXPECT_EQ(state.recentVolumeIDs().value(0), backup->id);
    EXPECT_EQ(card->detailTexts(), QStringList{"Ejected · Click to Mount"});
    EXPECT_EQ(card->actionHelp(), "Mount");

    // A click on the card mounts it again.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->titleView()->geometry().center());
    ASSERT_TRUE(waitForListed(*card, true));
    EXPECT_EQ(desktop->volumes().mountedVolumes().size(), 1);
    EXPECT_TRUE(card->looksMounted());

    card->contextMenu().items.value(0).run();
    EXPECT_EQ(revealed, QStringList{"/Volumes/Backup"});

    // Eject All, as the stack offers it, reaches the same state.
    const VolumeCardEnvironment env = volumeCardEnvironment(state);
    ASSERT_EQ(env.volumes().size(), state.mountedVolumes().size());
    env.ejectAll();
    ASSERT_TRUE(waitForListed(*card, false));
    EXPECT_TRUE(desktop->volumes().mountedVolumes().isEmpty());
}

} // namespace volume_card_startup_tests
} // namespace quaymark
