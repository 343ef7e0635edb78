// The started program on the demo desktop, where Safari's automation is undecided: a Safari
// action blocked on it opens the settings window's Permissions page as the request, with the
// guidance card and Safari's row marked; Authorize on that row asks the desktop, whose prompt
// the user answers Allow; the row turns on, the action runs once and the page leaves the request,
// also where a check that only shows the guidance reads the grant before the answer is back.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromeSidebar.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"
#include "Views/Settings/Permissions/PermissionFlowGuidanceCard.hpp"
#include "Views/Settings/Permissions/PermissionsPage.hpp"
#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace quaymark;

namespace {

struct AnswerCase {
    const char* name;
    // Right after the click on Allow, before the answer is back, a check that only shows the
    // guidance (as the page's own status read ends with) reads the grant.
    bool guidanceCheckReadsTheGrantFirst;
};

void PrintTo(const AnswerCase& answer, std::ostream* out)
{
    *out << answer.name;
}

class PermissionsPageOnTheDemoDesktop : public DemoDesktopStartup, public ::testing::WithParamInterface<AnswerCase> {
protected:
    void SetUp() override
    {
        // The process-wide probe cache may still hold an answer an earlier test recorded.
        AutomationPermissionProcessProbe::cache().invalidate(safari);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        flow = delegate->appState()->permissionFlow().get();
        ASSERT_NE(flow, nullptr);
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(10));
        DemoDesktopStartup::TearDown();
    }
    bool settleUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 20000)
    {
        return waitUntil(
            [&] {
                scheduler.advance(Duration(0));
                return condition();
            },
            timeoutMilliseconds);
    }
    SettingsView* view() const { return service->window() ? service->window()->findChild<SettingsView*>() : nullptr; }
    PermissionsPage* page() const { return view() ? view()->findChild<PermissionsPage*>() : nullptr; }
    QWidget* row(const QString& id) const { return page() ? page()->row(id) : nullptr; }
    static QAbstractButton* authorizeOf(QWidget* row)
    {
        return row ? row->findChild<QAbstractButton*>(QStringLiteral("permissionAuthorizeButton")) : nullptr;
    }
    // The desktop's consent prompt, shown by the program for the target.
    static QAbstractButton* consentButton(const QString& title)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == title)
                        return button;
        return nullptr;
    }

    PermissionFlowCoordinator* flow = nullptr;
    SettingsWindowService* service = nullptr;
    const QString safari = QStringLiteral("com.apple.Safari");
};

TEST_P(PermissionsPageOnTheDemoDesktop, ABlockedActionOpensTheRequestAndAllowingOnTheRowResumesItOnce)
{
    int ran = 0;
    // A Safari action as the program's features gate it.
    delegate->appState()->runAfterAutomationPermission(QStringLiteral("Reload Tabs"), QStringLiteral("Safari"), safari,
                                                       PermissionResumePolicy::automaticOnce, {}, {}, [&] { ++ran; });

    // The page opens as the request.
    ASSERT_TRUE(settleUntil([&] { return view() && view()->isPermissionTaskMode() && page(); }))
        << "the blocked action opened no Permissions page";
    service->window()->activateWindow();
    auto* header = view()->findChild<PermissionsPageHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Authorization Request"));
    ASSERT_NE(header->guidanceCard(), nullptr);
    EXPECT_EQ(header->guidanceCard()->text(), QStringLiteral("To use Reload Tabs, enable the permissions outlined in blue."));

    const QString safariID = QuaymarkPermission::automation(safari, {}).id();
    // Safari's grant is undecided on the desktop: the row's silent re-read says so, and the row
    // offers Authorize.
    ASSERT_TRUE(settleUntil([&] { return authorizeOf(row(safariID)) != nullptr; }, 10000))
        << "Safari's row never showed its control" << [&] {
               const SettingsPermissionsController* c = SettingsPermissionsController::of(*view());
               QString out = QStringLiteral(" loaded=%1 running=%2 row=%3:").arg(c->hasLoadedStoredAutomationStatuses())
                                 .arg(c->automationPermissionRequests().size()).arg(row(safariID) != nullptr);
               for (const AutomationPermissionStatusItem& item : c->permissionSnapshot().automationItems)
                   out += QStringLiteral(" %1=%2").arg(item.id).arg(static_cast<int>(item.status));
               return out.toStdString();
           }();
    const PermissionFlowHighlight* marked = PermissionFlowHighlight::of(row(safariID));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->options().state, PermissionEffectiveState::missing);
    EXPECT_TRUE(marked->options().isGuidanceActive);
    const QString finderID = QuaymarkPermission::automation(QStringLiteral("com.apple.finder"), {}).id();
    ASSERT_NE(row(finderID), nullptr);
    EXPECT_FALSE(PermissionFlowHighlight::of(row(finderID))->options().state.has_value()) << "Finder is not in the flow";
    EXPECT_EQ(authorizeOf(row(QuaymarkPermission::accessibilityID)), nullptr) << "not part of the flow";
    auto* sidebar = view()->findChild<SettingsChromeSidebar*>();
    EXPECT_TRUE(sidebar && !sidebar->isVisible()) << "the request shows no sidebar";

    // A picture of the request for the documentation, when asked for.
    if (const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        settleUntil([] { return false; }, 500);
        service->window()->grab().save(folder + QStringLiteral("/settings-permissions-task-mode.png"));
    }

    // The row's request asks the desktop (Authorize where the grant reads as undecided); its
    // prompt is answered Allow.
    authorizeOf(row(safariID))->click();
    const QString allow = QStringLiteral("Allow");
    ASSERT_TRUE(settleUntil([&] { return consentButton(allow) != nullptr; })) << "no consent prompt came up";
    consentButton(allow)->click();
    if (GetParam().guidanceCheckReadsTheGrantFirst) {
        flow->refresh(false, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
        scheduler.advance(Duration(0));
    }

    ASSERT_TRUE(settleUntil([&] { return ran == 1; })) << "the action never resumed";
    EXPECT_FALSE(flow->pendingRequest());
    EXPECT_FALSE(flow->presentation());
    ASSERT_TRUE(settleUntil([&] {
        auto* toggle = row(safariID) ? row(safariID)->findChild<SettingsDesignToggle*>(QStringLiteral("permissionToggle")) : nullptr;
        return toggle && toggle->isOn();
    })) << "Safari's row did not turn on";
    EXPECT_FALSE(view()->isPermissionTaskMode());
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Permissions"));
    EXPECT_EQ(header->guidanceCard(), nullptr);
    EXPECT_EQ(authorizeOf(row(safariID)), nullptr);
    settleUntil([] { return false; }, 300);
    EXPECT_EQ(ran, 1) << "the action runs once";
}

INSTANTIATE_TEST_SUITE_P(Answers, PermissionsPageOnTheDemoDesktop,
                         ::testing::Values(AnswerCase{"AnswerAlone", false}, AnswerCase{"GuidanceCheckReadsTheGrantFirst", true}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace
