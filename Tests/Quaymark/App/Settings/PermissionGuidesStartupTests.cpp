// The started program's settings window on the Permissions page: a flow that needs a browser's
// JavaScript names the guide's browser, the guide row for the demo's Microsoft Edge finds the
// browser's menu path through the desktop's accessibility and opens the browser, and the details
// sheet of the selected permission comes from start-up's registry and clears the selection when
// closed.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Views/Settings/PermissionGuides/BrowserJavaScriptGuideRow.hpp"
#include "Views/Settings/PermissionGuides/PermissionDetailsView.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace permission_guides_startup_test {

const QString edge = QStringLiteral("com.microsoft.edgemac");

class PermissionGuidesStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
        service->open(SettingsCategory::permissions);
        ASSERT_TRUE(settleUntil([&] { return service->window() && service->window()->isVisible(); }));
        view = service->window()->findChild<SettingsView*>();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        SerialQueue::waitForSharedPoolWork(10s);
        DemoDesktopStartup::TearDown();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            SerialQueue::waitForSharedPoolWork(100ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }

    SettingsWindowService* service = nullptr;
    SettingsView* view = nullptr;
};

TEST_F(PermissionGuidesStartup, GuideRowForTheDemoBrowserShowsItsMenuPathAndOpensIt)
{
    ASSERT_NE(BrowserJavaScriptGuide::of(*view), nullptr) << "start-up attaches the guide to every window";

    PermissionFlowCoordinator* flow = delegate->appState()->permissionFlow().get();
    ASSERT_NE(flow, nullptr);
    // Edge may not be scripted yet: the flow stays on the page.
    desktop->setAutomationPermission(edge, platform::PermissionStatus::Denied);
    PermissionActionRequest request;
    request.featureName = QStringLiteral("Tab actions");
    request.permissions = {QuaymarkPermission::automation(edge, QStringLiteral("Microsoft Edge")),
                           QuaymarkPermission::browserJavaScript(edge, QStringLiteral("Microsoft Edge"))};
    request.action = [] {};
    flow->setPendingRequest(request);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
    ASSERT_TRUE(settleUntil([&] { return flow->presentation().has_value(); }));
    const auto permission = browserJavaScriptGuidePermission(*view);
    ASSERT_TRUE(permission.has_value());
    EXPECT_EQ(permission->targetBundleIdentifier, edge);
    EXPECT_EQ(permission->targetApplicationName, QStringLiteral("Microsoft Edge"));

    QWidget* page = view->selectedPageContent() ? view->selectedPageContent() : view;
    auto* row = static_cast<BrowserJavaScriptGuideRow*>(
        browserJavaScriptGuideRow(*view, *permission, edge, QStringLiteral("Microsoft Edge"), std::nullopt));
    row->setParent(page);
    row->show();
    EXPECT_EQ(row->objectName(), QStringLiteral("browser-javascript:com.microsoft.edgemac"));
    ASSERT_TRUE(settleUntil([&] {
        return row->subtitleLabel()->text() == QStringLiteral("View > Developer > Allow JavaScript from Apple Events");
    })) << row->subtitleLabel()->text().toStdString();
    EXPECT_FALSE(row->menuPathTask()->isRunning()) << "found: the search stopped";

    // The open button brings the browser forward.
    const auto finder = platform.workspace->runningApplications();
    for (const auto& app : finder)
        if (app.bundleIdentifier == QStringLiteral("com.apple.finder"))
            platform.workspace->activate(app.pid);
    ASSERT_TRUE(settleUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return front && front->bundleIdentifier == QStringLiteral("com.apple.finder");
    }));
    row->openButton()->click();
    EXPECT_TRUE(settleUntil([&] {
        const auto front = platform.workspace->frontmostApplication();
        return front && front->bundleIdentifier == edge;
    }));
}

TEST_F(PermissionGuidesStartup, DetailsSheetOfTheSelectedPermissionClearsTheSelectionWhenClosed)
{
    ASSERT_TRUE(view->registry().permissionDetailsSheet) << "start-up registers the sheet";
    const struct {
        const char* id;
        const char* title;
    } cases[] = {
        {"full-disk-access", "Full Disk Access"},
        {"automation:com.apple.finder", "Automation"},
        {"network", "Network"},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromUtf8(c.id);
        view->updateLocal([&](SettingsViewLocalState& local) { local.selectedPermissionDetails = id; });
        std::unique_ptr<QWidget> sheet(view->registry().permissionDetailsSheet(*view, id));
        auto* details = dynamic_cast<PermissionDetailsView*>(sheet.get());
        ASSERT_NE(details, nullptr) << c.id;
        EXPECT_EQ(details->titleLabel()->text(), QString::fromUtf8(c.title));
        details->closeButton()->click();
        EXPECT_FALSE(view->local().selectedPermissionDetails.has_value()) << c.id;
    }
    EXPECT_EQ(view->registry().permissionDetailsSheet(*view, QStringLiteral("camera")), nullptr);
}

} // namespace permission_guides_startup_test
