// The browser JavaScript guide: which browser the flow asks about, the row's menu path found on
// the pool and retried 1.5 s apart only while the row is shown, kept for the window's life, and
// the open button.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Permissions/PermissionFlowPresentation.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Settings/PermissionGuides/BrowserJavaScriptGuideRow.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

using namespace quaymark;
using namespace std::chrono_literals;

namespace browser_javascript_guide_test {

const QString edge = QStringLiteral("com.microsoft.edgemac");
const QStringList edgeMenus{QStringLiteral("View"), QStringLiteral("Developer"),
                            QStringLiteral("Allow JavaScript from Apple Events")};

TEST(BrowserJavaScriptGuidePermissionTest, TheFirstBrowserTheFlowListsWithItsName)
{
    const struct {
        const char* name;
        std::optional<QStringList> ids; // none: no flow
        std::optional<QString> bundleIdentifier;
        QString appName;
    } cases[] = {
        {"no flow", std::nullopt, std::nullopt, {}},
        {"a flow without a browser's JavaScript", QStringList{"accessibility", "automation:com.google.Chrome"},
         std::nullopt, {}},
        {"the first of two", QStringList{"automation:com.microsoft.edgemac", "browser-javascript:com.microsoft.edgemac",
                                         "browser-javascript:com.google.Chrome"},
         edge, "Microsoft Edge"},
        {"a name looked up without case", QStringList{"browser-javascript:COM.GOOGLE.CHROME"}, "COM.GOOGLE.CHROME",
         "Google Chrome"},
        {"an unknown browser keeps its identifier as name", QStringList{"browser-javascript:org.example.browser"},
         "org.example.browser", "org.example.browser"},
    };
    for (const auto& c : cases) {
        std::optional<PermissionFlowPresentation> presentation;
        if (c.ids) {
            presentation.emplace();
            presentation->featureName = QStringLiteral("Tabs");
            presentation->orderedPermissionIDs = *c.ids;
        }
        const auto permission = browserJavaScriptGuidePermission(presentation);
        ASSERT_EQ(permission.has_value(), c.bundleIdentifier.has_value()) << c.name;
        if (!permission)
            continue;
        EXPECT_EQ(permission->kind, QuaymarkPermission::Kind::browserJavaScript) << c.name;
        EXPECT_EQ(permission->targetBundleIdentifier, *c.bundleIdentifier) << c.name;
        EXPECT_EQ(permission->targetApplicationName, c.appName) << c.name;
        EXPECT_EQ(permission->id(), QStringLiteral("browser-javascript:") + *c.bundleIdentifier) << c.name;
    }
}

// A menu search that finds nothing for its first `misses` calls, then the path; any thread.
struct FakeMenuSearch {
    std::atomic<int> calls{0};
    std::atomic<int> misses{0};
    std::mutex lock;
    QStringList asked;

    std::optional<QStringList> operator()(const QString& bundleIdentifier)
    {
        {
            std::lock_guard guard(lock);
            asked.append(bundleIdentifier);
        }
        if (calls.fetch_add(1) < misses.load())
            return std::nullopt;
        return edgeMenus;
    }
};

// A settings window's view over a small central state, with a guide whose search is the fake.
struct GuideHarness {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;
    SettingsNavigationState navigation;
    std::shared_ptr<FakeMenuSearch> search = std::make_shared<FakeMenuSearch>();
    QStringList opened;
    std::unique_ptr<SettingsView> view;

    explicit GuideHarness(int misses)
    {
        search->misses = misses;
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.runModalAlert = [](QMessageBox&) { return 0; };
        state = std::make_unique<AppState>(std::move(env));
        SettingsPageRegistry registry;
        registry.attachments.push_back([this](SettingsView& v) {
            BrowserJavaScriptGuide::Services services;
            auto fake = search;
            services.menuPath = [fake](const QString& id) { return (*fake)(id); };
            services.openBrowser = [this](const QString& id) { opened.append(id); };
            services.scheduler = &scheduler;
            new BrowserJavaScriptGuide(std::move(services), &v);
        });
        view = std::make_unique<SettingsView>(*state, navigation, std::move(registry));
    }
    ~GuideHarness()
    {
        view.reset();
        SerialQueue::waitForSharedPoolWork(10s);
    }

    BrowserJavaScriptGuideRow* makeRow(QWidget* parent)
    {
        auto* row = static_cast<BrowserJavaScriptGuideRow*>(browserJavaScriptGuideRow(
            *view, QuaymarkPermission::browserJavaScript(edge, QStringLiteral("Microsoft Edge")), edge,
            QStringLiteral("Microsoft Edge"), std::nullopt));
        row->setParent(parent);
        return row;
    }
    // The searches out on the pool finish and hand their answers back.
    void settleSearches()
    {
        ASSERT_TRUE(SerialQueue::waitForSharedPoolWork(10s));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

TEST(BrowserJavaScriptGuideRowTest, InvitesUntilThePathIsFoundThenStopsSearching)
{
    GuideHarness h(2);
    QWidget page;
    auto* row = h.makeRow(&page);
    EXPECT_EQ(row->objectName(), QStringLiteral("browser-javascript:com.microsoft.edgemac"));
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("JavaScript"));
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("Open Microsoft Edge to see where this setting is"));
    ASSERT_NE(row->menuPathTask(), nullptr);
    EXPECT_EQ(row->menuPathTask()->attempts(), 0) << "nothing runs before the row is shown";

    page.show();
    h.settleSearches();
    auto* task = row->menuPathTask();
    EXPECT_EQ(task->attempts(), 1);
    EXPECT_TRUE(task->isWaiting());

    // Attempts come 1.5 s apart, not sooner.
    h.scheduler.advance(1400ms);
    h.settleSearches();
    EXPECT_EQ(task->attempts(), 1);
    h.scheduler.advance(100ms);
    h.settleSearches();
    EXPECT_EQ(task->attempts(), 2);
    h.scheduler.advance(1500ms);
    h.settleSearches();
    EXPECT_EQ(task->attempts(), 3);
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("View > Developer > Allow JavaScript from Apple Events"));

    // Found: no more searches, no timer left.
    EXPECT_FALSE(task->isRunning());
    EXPECT_FALSE(task->isWaiting());
    h.scheduler.advance(10s);
    h.settleSearches();
    EXPECT_EQ(h.search->calls.load(), 3);

    // A row built later shows the stored path at once, without searching.
    auto* again = h.makeRow(&page);
    again->show();
    h.settleSearches();
    EXPECT_EQ(again->subtitleLabel()->text(), QStringLiteral("View > Developer > Allow JavaScript from Apple Events"));
    EXPECT_EQ(h.search->calls.load(), 3);
}

TEST(BrowserJavaScriptGuideRowTest, SearchingStopsWhenTheRowHidesOrGoes)
{
    GuideHarness h(1000);
    auto page = std::make_unique<QWidget>();
    auto* row = h.makeRow(page.get());
    page->show();
    h.settleSearches();
    ASSERT_TRUE(row->menuPathTask()->isWaiting());

    page->hide();
    EXPECT_FALSE(row->menuPathTask()->isRunning());
    EXPECT_FALSE(row->menuPathTask()->isWaiting());
    h.scheduler.advance(6s);
    h.settleSearches();
    EXPECT_EQ(h.search->calls.load(), 1) << "a hidden row does not search";

    page->show();
    h.settleSearches();
    EXPECT_EQ(h.search->calls.load(), 2) << "shown again, it searches at once";

    // The row goes while a search that finds the path is out: its answer is dropped, nothing
    // more fires.
    h.search->misses = 0;
    h.scheduler.advance(1500ms);
    page.reset();
    EXPECT_EQ(h.scheduler.pendingCount(), 0);
    h.settleSearches();
    h.scheduler.advance(6s);
    h.settleSearches();
    EXPECT_EQ(h.search->calls.load(), 3);
    EXPECT_FALSE(BrowserJavaScriptGuide::of(*h.view)->menuPath(edge).has_value());
}

TEST(BrowserJavaScriptGuideRowTest, OpenButtonOpensTheBrowserByItsIdentifier)
{
    GuideHarness h(0);
    QWidget page;
    auto* row = h.makeRow(&page);
    EXPECT_EQ(row->openButton()->text(), QStringLiteral("Open Microsoft Edge"));
    EXPECT_EQ(row->openButton()->focusPolicy(), Qt::NoFocus);
    row->openButton()->click();
    EXPECT_EQ(h.opened, QStringList{edge});
    EXPECT_EQ(h.search->asked, QStringList()) << "the click does not search";
}

TEST(BrowserJavaScriptGuideRowTest, WithoutAGuideTheRowOnlyInvites)
{
    GuideHarness h(0);
    SettingsNavigationState navigation;
    SettingsView bare(*h.state, navigation, SettingsPageRegistry{});
    std::unique_ptr<QWidget> row(browserJavaScriptGuideRow(bare, QuaymarkPermission::browserJavaScript(edge, "Edge"),
                                                           edge, QStringLiteral("Edge"), std::nullopt));
    auto* guideRow = static_cast<BrowserJavaScriptGuideRow*>(row.get());
    EXPECT_EQ(guideRow->menuPathTask(), nullptr);
    EXPECT_EQ(guideRow->subtitleLabel()->text(), QStringLiteral("Open Edge to see where this setting is"));
    guideRow->openButton()->click();
    EXPECT_TRUE(h.opened.isEmpty());
}

} // namespace browser_javascript_guide_test
