#include "Services/Apps/RegularRunningApps.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quaymark;
using runtime_fakes::FakeRuntimeWorkspace;
using runtime_fakes::process;

// The workspace's very list read again gives the answer given before (shared, not rebuilt), past
// the cache's lifetime too; a changed list is read anew, and an equal answer stays the one shared.
TEST(RegularRunningApps, TheSameWorkspaceListIsNotReadAgainAndAChangeIs)
{
    auto workspace = std::make_shared<FakeRuntimeWorkspace>();
    workspace->applications = {process(10, "org.example.Mail", "/apps/mail.desktop"),
                               process(11, "org.example.Daemon", "/apps/daemon", platform::ActivationPolicy::Prohibited),
                               process(12, "org.example.Self", "/apps/self.desktop")};
    ManualClock clock;
    RegularRunningApps regular(workspace, QStringLiteral("org.example.Self"), clock);

    const QList<RegularRunningApps::Entry> first = regular.current();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].processID, 10);
    EXPECT_EQ(first[0].bundleURL, QUrl::fromLocalFile("/apps/mail.desktop"));
    EXPECT_EQ(regular.rebuilds(), 1u);

    for (const Duration step : {seconds(1), RegularRunningApps::cacheLifetime, seconds(60)}) {
        clock.advance(step);
        const QList<RegularRunningApps::Entry> again = regular.current();
        EXPECT_TRUE(again.isSharedWith(first)) << step.count();
    }
    EXPECT_EQ(regular.rebuilds(), 1u);

    // An equal list that is another list: read again, the answer the shared one before.
    workspace->applications = QList<platform::RunningApplication>(workspace->applications.cbegin(), workspace->applications.cend());
    clock.advance(RegularRunningApps::cacheLifetime);
    EXPECT_TRUE(regular.current().isSharedWith(first));
    EXPECT_EQ(regular.rebuilds(), 2u);

    // A launch within the lifetime changes the count: read at once.
    workspace->applications.append(process(13, "org.example.Notes", "/apps/notes.desktop"));
    const QList<RegularRunningApps::Entry> launched = regular.current();
    ASSERT_EQ(launched.size(), 2);
    EXPECT_EQ(launched[1].processID, 13);
    EXPECT_FALSE(launched.isSharedWith(first));
    EXPECT_EQ(regular.rebuilds(), 3u);
    EXPECT_TRUE(regular.current().isSharedWith(launched));
}

} // namespace
