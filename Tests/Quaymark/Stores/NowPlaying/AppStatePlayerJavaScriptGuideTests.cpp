#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <gtest/gtest.h>

// The guide shown when a system player is a Chromium browser that the program may not script,
// or whose pages refuse the scripts: which players get it, what it asks for, and that a refused
// command shows it.

using namespace appstatetest;

namespace {

struct JavaScriptGuide : ::testing::Test {
    Harness h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    QList<PermissionActionRequest> guides;

    void SetUp() override
    {
        const platform::Platform served = h.desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h.scheduler,
            [this](const PermissionActionRequest& r) { guides.append(r); }});
        h.beforeCreate = [this](AppState::Environment& env) { env.permissionFlow = flow; };
        h.create();
    }
    void TearDown() override
    {
        for (const char* name : {"Google Chrome", "Microsoft Edge", "Safari"})
            BrowserJavaScriptAccessStore::shared().record(QString::fromLatin1(name), false);
    }

    static NowPlayingInfo systemItem(const QString& bundle)
    {
        NowPlayingInfo item;
        item.id = QStringLiteral("app:") + bundle;
        item.title = QStringLiteral("Harbour Song");
        item.source = bundle;
        item.duration = 200;
        item.commandTarget = MediaCommandTarget::systemNowPlaying(bundle);
        return item;
    }
};

TEST_F(JavaScriptGuide, OnlyABlockedChromiumBrowserAmongTheTargetsGetsTheGuide)
{
    const struct {
        const char* name;
        const char* bundle;           // of the system target; none: a Chrome-tab target
        platform::PermissionStatus automation;
        const char* disabledIn;       // browser whose page scripting is recorded off
        const char* guidedFor;        // scripting name in the guide; none: no guide
        bool ownDesktop = false;      // the user's own desktop, where no script runs
    } cases[] = {
        {"Chrome allowed, scripts accepted", "com.google.Chrome", platform::PermissionStatus::Allowed, nullptr, nullptr},
        {"Chrome allowed, scripts refused", "com.google.Chrome", platform::PermissionStatus::Allowed, "Google Chrome",
         "Google Chrome"},
        {"Chrome denied", "com.google.Chrome", platform::PermissionStatus::Denied, nullptr, "Google Chrome"},
        {"Chrome not asked yet, other case", "com.google.chrome", platform::PermissionStatus::NotDetermined, nullptr,
         "Google Chrome"},
        {"Edge denied", "com.microsoft.edgemac", platform::PermissionStatus::Denied, nullptr, "Microsoft Edge"},
        {"Edge allowed, only Chrome refuses", "com.microsoft.edgemac", platform::PermissionStatus::Allowed, "Google Chrome",
         nullptr},
        {"Safari is no Chromium browser", "com.apple.Safari", platform::PermissionStatus::Denied, "Safari", nullptr},
        {"Finder is no browser", "com.apple.finder", platform::PermissionStatus::Denied, nullptr, nullptr},
        {"a music player is no target", "com.apple.Music", platform::PermissionStatus::Denied, nullptr, nullptr},
        {"a Chrome-tab target", nullptr, platform::PermissionStatus::Denied, nullptr, nullptr},
        {"Chrome denied on the user's own desktop", "com.google.Chrome", platform::PermissionStatus::Denied, nullptr, nullptr, true},
        {"Chrome refusing scripts on the user's own desktop", "com.google.Chrome", platform::PermissionStatus::Allowed,
         "Google Chrome", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guides.clear();
        TearDown();
        const QString bundle = c.bundle ? QString::fromLatin1(c.bundle) : QStringLiteral("com.google.Chrome");
        h.desktop->setAutomationPermission(bundle, c.automation);
        if (c.disabledIn)
            BrowserJavaScriptAccessStore::shared().record(QString::fromLatin1(c.disabledIn), true);
        NowPlayingInfo item = systemItem(bundle);
        if (!c.bundle)
            item.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), QStringLiteral("1"),
                                                               QStringLiteral("2"));
        QuaymarkDesktopWords::setOwnDesktop(c.ownDesktop);
        h.state->presentBrowserJavaScriptGuideIfBlocked(item);
        QuaymarkDesktopWords::setOwnDesktop(false);
        h.advance(Duration(0));
        if (!c.guidedFor) {
            EXPECT_TRUE(guides.isEmpty());
            continue;
        }
        ASSERT_EQ(guides.size(), 1);
        const PermissionActionRequest& guide = guides.first();
        EXPECT_EQ(guide.featureName, QStringLiteral("Control Web Videos"));
        EXPECT_EQ(guide.resumePolicy, PermissionResumePolicy::manualRetry);
        const QString name = QString::fromLatin1(c.guidedFor);
        EXPECT_EQ(guide.permissions, (QList<QuaymarkPermission>{QuaymarkPermission::automation(bundle, name),
                                                                 QuaymarkPermission::browserJavaScript(bundle, name)}));
    }
}

TEST_F(JavaScriptGuide, ARefusedCommandToABlockedBrowserShowsTheGuideAnAcceptedOneDoesNot)
{
    h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Denied);
    for (const bool succeeded : {true, false}) {
        SCOPED_TRACE(succeeded ? "accepted" : "refused");
        guides.clear();
        const size_t before = h.player->commands.size();
        h.state->performPlayerAction(MediaCommand::togglePlayPause, systemItem(QStringLiteral("com.google.Chrome")));
        ASSERT_EQ(h.player->commands.size(), before + 1);
        h.player->commands.back().completion(succeeded);
        h.advance(Duration(0));
        EXPECT_EQ(guides.size(), succeeded ? 0 : 1);
        h.advance(Duration(5000));
    }
}

} // namespace
