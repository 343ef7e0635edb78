#include "AppStateTestSupport.hpp"

#include "Platform/Workspace/ApplicationPresence.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>

#include <limits>

using namespace quaymark;
using namespace appstatetest;
using namespace std::chrono_literals;

TEST(AppStateHelpers, FramesAreCloseWithinTheToleranceOnEveryEdge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QRectF a;
        QRectF b;
        double tolerance;
        bool close;
    } cases[] = {
        {QRectF(0, 0, 100, 100), QRectF(4, -4, 104, 96), 4, true},
        {QRectF(0, 0, 100, 100), QRectF(4.5, 0, 100, 100), 4, false},
        {QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 104.01), 4, false},
        // Sizes compare normalised, origins as stored.
        {QRectF(10, 10, -100, 50), QRectF(10, 10, 100, 50), 0, true},
        {QRectF(10, 10, -100, 50), QRectF(-90, 10, 100, 50), 4, false},
        {QRectF(nan, 0, 100, 100), QRectF(0, 0, 100, 100), 1000, false},
        {QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100), nan, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppState::framesAreClose(c.a, c.b, c.tolerance), c.close) << c.a.x() << " " << c.b.x();
}

TEST(AppStateHelpers, ConversationAppsByTheirWholeBundleIdentifier)
{
    const struct {
        std::optional<QString> bundle;
        bool conversation;
    } cases[] = {
        {QStringLiteral("com.openai.dived"), true},
        {QStringLiteral("com.anthropic.claudefordesktop"), true},
        {QStringLiteral("com.tencent.workbuddy.mac"), true},
        {QStringLiteral("com.deepseek.dsh"), true},
        {QStringLiteral("com.openai.dived.helper"), false},
        {QStringLiteral("com.OpenAI.dived"), false},
        {QStringLiteral("com.deepseek"), false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        RunningAppInfo app;
        app.bundleIdentifier = c.bundle;
        EXPECT_EQ(AppState::isConversationApp(app), c.conversation) << qPrintable(c.bundle.value_or("none"));
    }
}

namespace {

struct AlertHarness {
    Harness h;
    std::shared_ptr<platform::InMemoryApplicationPresence> presence =
        std::make_shared<platform::InMemoryApplicationPresence>(platform::ActivationPolicy::Accessory);
    struct Seen {
        QString text;
        QString informative;
        QStringList buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool floats = false;
        bool visible = false;
        platform::ActivationPolicy policyWhileOpen = platform::ActivationPolicy::Prohibited;
        int activationsWhileOpen = 0;
    };
    QList<Seen> seen;

    AlertHarness()
    {
        h.beforeCreate = [this](AppState::Environment& env) {
            env.applicationPresence = presence;
            env.runModalAlert = [this](QMessageBox& box) {
                Seen s;
                s.text = box.text();
                s.informative = box.informativeText();
                for (QAbstractButton* b : box.buttons())
                    s.buttons.append(b->text());
                s.icon = box.icon();
                s.floats = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                s.visible = box.isVisible();
                s.policyWhileOpen = presence->activationPolicy();
                s.activationsWhileOpen = presence->activations();
                seen.append(s);
                return int(QMessageBox::Ok);
            };
        };
    }
};

} // namespace

TEST(AppStateAlerts, FailedEmptyTrashShowsAWarningInTheDockWhileOpen)
{
    AlertHarness a;
    AppState& state = a.h.create();
    state.handleEmptyTrashResult(TrashCommandResult::failed);

    ASSERT_EQ(a.seen.size(), 1);
    const auto& s = a.seen.first();
    EXPECT_EQ(s.text, QStringLiteral("Couldn\u2019t Empty Trash"));
    EXPECT_EQ(s.informative, QStringLiteral("Finder did not empty Trash. Try again later."));
    EXPECT_EQ(s.buttons, QStringList{"OK"});
    EXPECT_EQ(s.icon, QMessageBox::Warning);
    EXPECT_TRUE(s.floats);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.policyWhileOpen, platform::ActivationPolicy::Regular) << "the program shows in the Dock while the alert is open";
    EXPECT_EQ(s.activationsWhileOpen, 1);
    EXPECT_EQ(a.presence->activationPolicy(), platform::ActivationPolicy::Accessory) << "and leaves it afterwards";

    const int trashReads = int(a.h.reads->trashReads.size());
    a.h.advance(200ms);
    EXPECT_EQ(int(a.h.reads->trashReads.size()), trashReads + 1) << "the Trash is read again";
}

TEST(AppStateAlerts, EmptiedTrashShowsNoAlertAndClearsTheSummary)
{
    AlertHarness a;
    AppState& state = a.h.create();
    SignalCounter trash(&state, &AppState::trashInfoChanged);
    state.handleEmptyTrashResult(TrashCommandResult::succeeded);
    EXPECT_TRUE(a.seen.isEmpty());
    EXPECT_EQ(trash.count(), 1);
}

TEST(AppStateUncommonShortcuts, AWriteIsPublishedAndStoredAndAnEqualWriteLeavesTheRevision)
{
    Harness h;
    AppState& state = h.create();
    SignalCounter published(&state, &AppState::uncommonShortcutIDsChanged);
    const QSet<QUuid> ids{QUuid::createUuid(), QUuid::createUuid()};
    ASSERT_NE(state.uncommonShortcutIDs(), ids);

    const quint64 before = h.configuration->revision();
    state.setUncommonShortcutIDs(ids);
    EXPECT_EQ(state.uncommonShortcutIDs(), ids);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(h.configuration->configuration().uncommonShortcutIDs, ids);
    const quint64 afterFirst = h.configuration->revision();
    EXPECT_GT(afterFirst, before);

    state.setUncommonShortcutIDs(ids);
    EXPECT_EQ(h.configuration->revision(), afterFirst);
    EXPECT_EQ(published.count(), 1);
}
