// The program started on a real X11 desktop whose session bus has AT-SPI's bus launcher, with the
// session's accessibility off: the Permissions page's Accessibility row is that switch. It shows
// off and says what it does, a click turns it on (the bus confirms), and a change made outside the
// program is followed. The program's windows show on that desktop, where the click goes through
// XTest, the pointer moved there along a path (AccessibilitySwitchStartupOnX11, the run's own
// desktop started for it; skipped elsewhere).
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/Permissions/PermissionsPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include "AtspiStartupRequest.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using namespace quaymark;

namespace {

class AccessibilitySwitchOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (!x11)
            GTEST_SKIP() << "needs the run's own X11 desktop (runs as AccessibilitySwitchStartupOnX11)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from its edges.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        session = std::make_unique<quaymark::testing::PrivateAtspiSession>(x11->display(), /*enabled*/ false);
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        ASSERT_EQ(session->isEnabled(), std::optional(false));

        DesktopRequest request = quaymark::testing::atspiX11DesktopRequest(x11->display(), *session);
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11);
        ASSERT_NE(loaded->platform.accessibilitySwitch, nullptr);
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        user.releaseButtonsAndMenus();
        if (service && service->window())
            service->window()->close();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(1));
        DemoDesktopStartup::TearDown();
    }
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            return condition();
        }, 60000);
    }
    QWidget* row() const
    {
        SettingsView* view = service->window() ? service->window()->findChild<SettingsView*>() : nullptr;
        PermissionsPage* page = view ? view->findChild<PermissionsPage*>() : nullptr;
        return page ? page->row(QuaymarkPermission::accessibilityID) : nullptr;
    }
    SettingsDesignToggle* toggle() const
    {
        QWidget* found = row();
        return found ? found->findChild<SettingsDesignToggle*>(QStringLiteral("permissionToggle")) : nullptr;
    }
    // A click through the server on the middle of the row's switch once it shows; the switch
    // found anew and aimed at again (up to three times) when the page built its rows again.
    bool clickToggle()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!user.stepUntil([&] { return toggle() && toggle()->isVisible(); })) {
                qWarning("clickToggle: no switch shows (window %s)",
                         service->window() && service->window()->isVisible() ? "shown" : "hidden");
                return false;
            }
            if (user.clickOn(toggle(), toggle()->rect().center()))
                return true;
        }
        return false;
    }
    QString rowText() const
    {
        QStringList texts;
        if (QWidget* found = row())
            for (const QLabel* label : found->findChildren<QLabel*>())
                texts << label->text();
        return texts.join(u'\n');
    }

    // The run's own desktop, where the program's windows show.
    quaymark::testing::PrivateX11Desktop* const x11 = quaymark::testing::programDesktop();
    // The user's steps move the program's clock as the case's own waits do.
    quaymark::testing::X11StartupUser user{[this] {
        scheduler.advance(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
    }};
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    SettingsWindowService* service = nullptr;
};

TEST_F(AccessibilitySwitchOnX11, TheRowIsTheSessionsSwitchTurnedOnOnlyByItsClick)
{
    service->open(SettingsCategory::permissions);
    ASSERT_TRUE(runUntil([&] { return toggle() != nullptr; })) << "the Permissions page shows no Accessibility row";
    // Off, as the session is, and saying what turning it on does.
    ASSERT_TRUE(runUntil([&] { return toggle() && !toggle()->isOn(); }));
    EXPECT_TRUE(rowText().contains(QStringLiteral("must be restarted to show their tabs"))) << qPrintable(rowText());
    // Opening the page turned nothing on.
    EXPECT_EQ(session->isEnabled(), std::optional(false));

    ASSERT_TRUE(clickToggle()) << "the click reached the switch";
    ASSERT_TRUE(runUntil([&] { return session->isEnabled() == std::optional(true); })) << "the click did not turn the switch on";
    EXPECT_TRUE(runUntil([&] { return toggle() && toggle()->isOn(); })) << "the row never showed the switch on";

    // Turned off in the desktop's own settings: the row follows.
    ASSERT_TRUE(session->setEnabled(false));
    EXPECT_TRUE(runUntil([&] { return toggle() && !toggle()->isOn(); })) << "the row did not follow the switch";
    EXPECT_EQ(session->isEnabled(), std::optional(false));
}

} // namespace
