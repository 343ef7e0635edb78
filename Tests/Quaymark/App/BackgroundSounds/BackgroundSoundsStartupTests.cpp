// The started program on the demo desktop opens the background sounds picker through its window
// service: the demo's sounds show, downloaded ones without a badge; a click stores the sound in the
// system's sound settings, where it reads back; a sound not downloaded sends the user to the
// settings' background sounds pane and closes the picker. The clicks go through XTest to where
// the server shows the picker's cards and buttons, the pointer moved there along a path
// (BackgroundSoundsStartupOnX11 under Xvfb and openbox; skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/BackgroundSounds/BackgroundSoundArchive.hpp"
#include "Services/BackgroundSounds/BackgroundSoundsStore.hpp"
#include "Views/BackgroundSounds/BackgroundSoundCard.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerView.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerWindowService.hpp"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

using namespace quaymark;

namespace {

class BackgroundSoundsOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as BackgroundSoundsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        loadDemoDesktop();
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, &context,
                         [this](const QUrl& url, const QString&) { openedURLs.append(url); });
        startDelegate();
    }
    void TearDown() override
    {
        user.releaseButtonsAndMenus();
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
        DemoDesktopStartup::TearDown();
    }

    BackgroundSoundsPickerView* openPicker()
    {
        BackgroundSoundsPickerWindowService* service = BackgroundSoundsPickerWindowService::shared();
        if (!service)
            return nullptr;
        service->open(13);
        BackgroundSoundsPickerView* view = service->view();
        if (!view || !waitUntil([&] { return !view->choices().isEmpty(); }))
            return nullptr;
        return view;
    }

    void clickCard(BackgroundSoundsPickerView* view, const QString& id)
    {
        int updates = 0;
        const auto connection = QObject::connect(view, &BackgroundSoundsPickerView::updated, [&] { ++updates; });
        EXPECT_TRUE(user.clickOn(view->card(id), view->card(id)->rect().center())) << "the click reached the card";
        EXPECT_TRUE(waitUntil([&] { return updates > 0; }));
        QObject::disconnect(connection);
    }

    std::optional<BackgroundSoundRecord> storedSound() const
    {
        const auto stored = platform.preferenceDomains->read(QStringLiteral("com.apple.ComfortSounds"),
                                                             QStringLiteral("ComfortSoundsSelectedSound"));
        return stored ? BackgroundSoundArchive::decode(stored->value.toByteArray()) : std::nullopt;
    }

    QObject context;
    QList<QUrl> openedURLs;
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(BackgroundSoundsOnX11, ThePickerShowsTheDemoSoundsAndStoresTheChosenOne)
{
    BackgroundSoundsPickerView* view = openPicker();
    ASSERT_NE(view, nullptr);
    QWidget* window = BackgroundSoundsPickerWindowService::shared()->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(550, 680));
    EXPECT_EQ(window->windowTitle(), "Background Sounds");

    QStringList names;
    for (const BackgroundSoundChoice& choice : view->choices())
        names.append(choice.systemName);
    // The demo offers every known sound, eight of them downloaded.
    QStringList known;
    for (const BackgroundSoundsStore::KnownSound& sound : BackgroundSoundsStore::knownSounds())
        known.append(sound.systemName);
    ASSERT_EQ(names, known);
    EXPECT_EQ(view->rowWidgets().size(), 4);
    EXPECT_EQ(view->card("Ocean")->downloadBadge(), nullptr);
    EXPECT_NE(view->card("Babble")->downloadBadge(), nullptr);
    // Rain is installed in the system's and the user's folders: the user's copy is the one used.
    EXPECT_TRUE(view->choices()[4].assetDataURL->toLocalFile().endsWith("/User/Rain.asset/AssetData"));

    clickCard(view, "Ocean");
    // The view may have updated for the pointer's hover before the click's own update.
    EXPECT_TRUE(waitUntil([&] { return view->card("Ocean")->isSelected(); }));
    const auto stored = storedSound();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, "Ocean");
    EXPECT_TRUE(stored->assetDataPath.endsWith("/System/Ocean.asset/AssetData"));
    EXPECT_EQ(BackgroundSoundsStore::shared()->selectedSoundName(), "Ocean");

    // Opened again, a fresh picker reads the selection back.
    BackgroundSoundsPickerView* reopened = openPicker();
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, view);
    ASSERT_TRUE(waitUntil([&] { return reopened->selectedName() == QStringLiteral("Ocean"); }));
    EXPECT_TRUE(reopened->card("Ocean")->isSelected());
}

TEST_F(BackgroundSoundsOnX11, ASoundNotDownloadedOpensTheSettingsPaneAndClosesThePicker)
{
    BackgroundSoundsPickerView* view = openPicker();
    ASSERT_NE(view, nullptr);
    clickCard(view, "Babble");
    // The view may have updated for the pointer's hover before the click's own update.
    ASSERT_TRUE(waitUntil([&] { return view->showsDownloadPrompt(); }));
    auto* proceed = view->downloadPrompt()->findChild<QPushButton*>(QStringLiteral("BackgroundSoundsPromptContinue"));
    ASSERT_NE(proceed, nullptr);
    ASSERT_TRUE(user.clickOn(proceed, proceed->rect().center())) << "the click reached the prompt's button";

    ASSERT_TRUE(waitUntil([&] { return !openedURLs.isEmpty(); }));
    EXPECT_EQ(openedURLs.first(), QUrl("x-apple.systempreferences:com.apple.Accessibility-Settings.extension?AX_BACKGROUND_SOUNDS"));
    EXPECT_EQ(openedURLs.size(), 1) << "the first address that opens ends the walk";
    EXPECT_EQ(BackgroundSoundsPickerWindowService::shared()->window(), nullptr);
    EXPECT_FALSE(storedSound().has_value());
}

} // namespace
