#include "Services/Browsers/BrowserProgramAccessEvaluator.hpp"
#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"

#include <gtest/gtest.h>

#include <QList>

using namespace quaymark;

namespace {

using K = BrowserProgramKind;
using P = QuaymarkPermission;

const QList<K> allKinds{K::chatGPT, K::dived, K::claude, K::workBuddy, K::dsh, K::chrome, K::safari, K::edge, K::otherBrowser};

BrowserProgramDescriptor descriptor(K kind, std::optional<QString> bundle, QString name = {})
{
    return {QStringLiteral("app:") + bundle.value_or(QStringLiteral("none")), 40, std::move(name), std::move(bundle), kind};
}

} // namespace

TEST(BrowserProgramAccessPolicy, TheGuideTitleSplitsBrowsersFromConversationPrograms)
{
    const QString browsers = BrowserProgramAccessPolicy::guideTitle(K::otherBrowser);
    const QString conversations = BrowserProgramAccessPolicy::guideTitle(K::chatGPT);
    EXPECT_FALSE(browsers.isEmpty());
    EXPECT_NE(browsers, conversations);
    for (const K kind : allKinds)
        EXPECT_EQ(BrowserProgramAccessPolicy::guideTitle(kind), isBrowserKind(kind) ? browsers : conversations)
            << static_cast<int>(kind);
}

TEST(BrowserProgramAccessPolicy, PermissionsFollowTheKindAndTheCataloguesInventoryRule)
{
    struct Case {
        BrowserProgramDescriptor program;
        QList<P> permissions;
    };
    const QList<Case> cases{
        {descriptor(K::dived, QString("com.openai.dived")), {P::accessibility()}},
        {descriptor(K::chatGPT, std::nullopt), {P::accessibility()}},
        {descriptor(K::safari, QString("com.apple.Safari")), {P::accessibility(), P::fullDiskAccess()}},
        {descriptor(K::edge, QString("com.microsoft.edgemac")), {P::accessibility(), P::fullDiskAccess()}},
        {descriptor(K::chrome, QString("com.google.chrome")),
         {P::accessibility(), P::fullDiskAccess(), P::automation("com.google.Chrome", "Google Chrome")}},
        {descriptor(K::otherBrowser, QString("company.thebrowser.dia"), "Dia Beta"),
         {P::accessibility(), P::fullDiskAccess(), P::automation("company.thebrowser.dia", "Dia Beta")}},
        {descriptor(K::otherBrowser, std::nullopt), {P::accessibility(), P::fullDiskAccess()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserProgramAccessPolicy::permissions(c.program), c.permissions)
            << qPrintable(c.program.bundleIdentifier.value_or("<none>"));
}

TEST(BrowserProgramAccessPolicy, ProgramsAreOnlyUnlockedWithEveryPermissionTheyNeed)
{
    using State = BrowserProgramAccessEvaluator::PermissionState;
    struct Case {
        const char* name;
        State accessibility;
        State fullDiskAccess;
        State automation;
        BrowserProgramAccessState chrome;
        BrowserProgramAccessState dived;
    };
    using S = BrowserProgramAccessState;
    const QList<Case> cases{
        {"all granted", State::granted, State::granted, State::granted, S::unlocked, S::unlocked},
        {"no automation", State::granted, State::granted, State::missing, S::locked, S::unlocked},
        {"disk access after a restart", State::granted, State::grantedAfterRestart, State::granted, S::needsRestart, S::unlocked},
        {"restart and a missing one", State::granted, State::grantedAfterRestart, State::missing, S::locked, S::unlocked},
        {"no accessibility", State::missing, State::granted, State::granted, S::locked, S::locked},
    };
    const QList<BrowserProgramDescriptor> programs{descriptor(K::chrome, QString("com.google.Chrome")),
                                                   descriptor(K::dived, QString("com.openai.dived"))};
    for (const Case& c : cases) {
        const auto snapshots = BrowserProgramAccessEvaluator::snapshots(
            programs,
            [&](const P& p) {
                switch (p.kind) {
                case P::Kind::accessibility:
                    return c.accessibility;
                case P::Kind::fullDiskAccess:
                    return c.fullDiskAccess;
                case P::Kind::automation:
                    return c.automation;
                case P::Kind::browserJavaScript:
                case P::Kind::appBackgroundActivity:
                case P::Kind::screenRecording:
                    break;
                }
                return State::missing;
            },
            9);
        ASSERT_EQ(snapshots.size(), 2) << c.name;
        const auto chrome = snapshots.value(programs[0].programID);
        EXPECT_EQ(chrome.state, c.chrome) << c.name;
        EXPECT_EQ(snapshots.value(programs[1].programID).state, c.dived) << c.name;
        EXPECT_EQ(chrome.accessGeneration, 9u);
        EXPECT_EQ(chrome.processID, 40);
        EXPECT_EQ(chrome.permissions, BrowserProgramAccessPolicy::permissions(programs[0]));
    }
}
