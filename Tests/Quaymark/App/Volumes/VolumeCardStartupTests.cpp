// A volume card over the started program's central state: its clicks eject and mount the demo
// desktop's disk, and the card follows the list the state publishes. On a real X server, every
// click through XTest after the pointer moved there along a path. Runs as VolumeCardStartupOnX11
// under Xvfb (skipped elsewhere).
#include "App/Volumes/VolumeCardEnvironmentWiring.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/Volumes/VolumeCardView.hpp"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace quaymark {
namespace volume_card_startup_tests {

class VolumeCardOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as VolumeCardStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
    }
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

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(VolumeCardOnX11, TheCardsClicksEjectAndMountTheDiskThroughTheCentralState)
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
    // Away from the screen's edges, where the program's panel and its edges lie.
    host.move(800, 400);
    host.show();
    EXPECT_EQ(card->actionHelp(), "Eject");

    ASSERT_TRUE(user.clickOn(card->ejectButton(), card->ejectButton()->rect().center())) << "the click reached the eject button";
    ASSERT_TRUE(waitForListed(*card, false)) << "the disk is ejected and listed unmounted";
    EXPECT_TRUE(desktop->volumes().mountedVolumes().isEmpty());
    EXPECT_EQ(state.recentVolumeIDs().value(0), backup->id);
    EXPECT_EQ(card->detailTexts(), QStringList{"Ejected · Click to Mount"});
    EXPECT_EQ(card->actionHelp(), "Mount");

    // A click on the card mounts it again.
    ASSERT_TRUE(user.clickOn(card, card->titleView()->geometry().center())) << "the click reached the card";
    ASSERT_TRUE(waitForListed(*card, true));
    EXPECT_EQ(desktop->volumes().mountedVolumes().size(), 1);
    EXPECT_TRUE(card->looksMounted());

    card->contextMenu().items.value(0).run();
    EXPECT_EQ(revealed, QStringList{"/Volumes/Backup"});

    // A busy disk stays, and the eject alert names the application that holds it.
    desktop->volumes().setBusyApplication(QStringLiteral("/Volumes/Backup"), QStringLiteral("Editor"));
    QStringList alerts;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                alerts << box->text();
                box->accept();
            }
        }
    });
    closer.start(20);
    ASSERT_TRUE(user.clickOn(card->ejectButton(), card->ejectButton()->rect().center())) << "the click reached the eject button";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 30000));
    closer.stop();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains("Backup") && alerts[0].contains("Editor")) << alerts[0].toStdString();
    EXPECT_EQ(desktop->volumes().mountedVolumes().size(), 1);
    EXPECT_TRUE(listed(QStringLiteral("Backup"))->isMounted());
    desktop->volumes().setBusyApplication(QStringLiteral("/Volumes/Backup"), std::nullopt);

    // Eject All, as the stack offers it, reaches the same state.
    const VolumeCardEnvironment env = volumeCardEnvironment(state);
    ASSERT_EQ(env.volumes().size(), state.mountedVolumes().size());
    env.ejectAll();
    ASSERT_TRUE(waitForListed(*card, false));
    EXPECT_TRUE(desktop->volumes().mountedVolumes().isEmpty());
}

} // namespace volume_card_startup_tests
} // namespace quaymark
