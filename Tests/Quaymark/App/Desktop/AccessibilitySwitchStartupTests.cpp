// The program started on a real X11 desktop whose session bus has AT-SPI's bus launcher, with the
// session's accessibility off: the Permissions page's Accessibility row is that switch. It shows
// off and says what it does, a click turns it on (the bus confirms), and a change made outside the
// program is followed.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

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

#include <QLabel>
#include <QTest>

using namespace quaymark;

namespace {

class AccessibilitySwitchStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        session = std::make_unique<quaymark::testing::PrivateAtspiSession>(x11.display(), /*enabled*/ false);
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        ASSERT_EQ(session->isEnabled(), std::optional(false));

        DesktopRequest request = quaymark::testing::atspiX11DesktopRequest(x11.display(), *session);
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
    QString rowText() const
    {
        QStringList texts;
        if (QWidget* found = row())
            for (const QLabel* label : found->findChildren<QLabel*>())
                texts << label->text();
        return texts.join(u'\n');
    }

    quaymark::testing::PrivateX11Desktop x11;
    std::unique_ptr<quaymark::testing::PrivateAtspiSession> session;
    SettingsWindowService* service = nullptr;
};

TEST_F(AccessibilitySwitchStartup, TheRowIsTheSessionsSwitchTurnedOnOnlyByItsClick)
{
    service->open(SettingsCategory::permissions);
    ASSERT_TRUE(runUntil([&] { return toggle() != nullptr; })) << "the Permissions page shows no Accessibility row";
    // Off, as the session is, and saying what turning it on does.
    ASSERT_TRUE(runUntil([&] { return toggle() && !toggle()->isOn(); }));
    EXPECT_TRUE(rowText().contains(QStringLiteral("must be restarted to show their tabs"))) << qPrintable(rowText());
    // Opening the page turned nothing on.
    EXPECT_EQ(session->isEnabled(), std::optional(false));

    QTest::mouseClick(toggle(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return session->isEnabled() == std::optional(true); })) << "the click did not turn the switch on";
    EXPECT_TRUE(runUntil([&] { return toggle() && toggle()->isOn(); })) << "the row never showed the switch on";

    // Turned off in the desktop's own settings: the row follows.
    ASSERT_TRUE(session->setEnabled(false));
    EXPECT_TRUE(runUntil([&] { return toggle() && !toggle()->isOn(); })) << "the row did not follow the switch";
    EXPECT_EQ(session->isEnabled(), std::optional(false));
}

} // namespace
