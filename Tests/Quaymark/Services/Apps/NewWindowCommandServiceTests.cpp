#include "Services/Apps/NewWindowActionPolicy.hpp"
#include "Services/Apps/NewWindowCommandService.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include "Quaymark/Services/ForwardingAccessibility.hpp"
#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace desktopbuilder;
using namespace std::chrono_literals;

namespace {

constexpr qint32 commandEditorPid = 100;

SimulatedMenuItem commandMenuItem(const QString& title, bool enabled = true, QList<SimulatedMenuItem> items = {})
{
    SimulatedMenuItem m;
    m.title = title;
    m.isEnabled = enabled;
    m.items = std::move(items);
    return m;
}

// A New Window item as applications have it: it opens a window and answers Command-N.
SimulatedMenuItem newWindowItem(const QString& title, bool enabled = true)
{
    SimulatedMenuItem m = commandMenuItem(title, enabled);
    m.identifier = QStringLiteral("newWindow");
    m.virtualKey = 45;
    return m;
}

// Time that passes only while the desktop's applications keep accessibility calls waiting.
class AccessibilityWaitClock final : public Clock {
public:
    explicit AccessibilityWaitClock(const SimulatedAccessibility& accessibility) : m_accessibility(accessibility) {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(monotonic().count(), Qt::UTC); }
    Duration monotonic() const override { return m_accessibility.waits().total; }

private:
    const SimulatedAccessibility& m_accessibility;
};

// Accessibility whose elements refuse "AXPress" (some menu items only take "AXPick").
class PickOnlyAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& e, const QString& action) override
    {
        if (action == QLatin1String("AXPress"))
            return std::unexpected(AccessibilityError::ActionUnsupported);
        return inner().performAction(e, action);
    }
};

// Accessibility of an application whose disabled menu items take "AXPress" and do nothing.
class DisabledItemsTakePressAccessibility final : public ForwardingAccessibility {
public:
    using ForwardingAccessibility::ForwardingAccessibility;
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& e, const QString& action) override
    {
        const auto enabled = inner().copyAttribute(e, QStringLiteral("AXEnabled"));
        if (enabled && enabled->isNumber() && enabled->toBool() == false) {
            ++ignoredPresses;
            return {};
        }
        return inner().performAction(e, action);
    }
    int ignoredPresses = 0;
};

class NewWindowCommand : public ::testing::Test {
protected:
    void build(QList<SimulatedMenuItem> menuBar, SimulatedDesktopState state = trustedState())
    {
        auto editor = app(commandEditorPid, "com.example.editor", "Editor");
        editor.menuBar = std::move(menuBar);
        state.applications = {editor, app(200, "com.example.mail", "Mail")};
        state.applications[1].info.isActive = true;
        state.windows = {window(1, commandEditorPid, "Draft", QRectF(40, 40, 800, 600))};
        desktop = make(std::move(state));
        platform = desktop->platform();
        waitClock = std::make_unique<AccessibilityWaitClock>(desktop->accessibility());
        QObject::connect(desktop.get(), &SimulatedDesktop::menuItemPressed, &context,
                         [this](qint32 pid, const QStringList& path) { pressed.append({pid, path}); });
    }
    bool perform(qint32 pid, std::shared_ptr<platform::Accessibility> accessibility = {})
    {
        NewWindowCommandService service({accessibility ? accessibility : platform.accessibility, platform.workspace,
                                         platform.keyEvents, waitClock.get()});
        const bool result = QCoro::waitFor(service.perform(pid));
        QCoreApplication::processEvents(); // the presses the worker announced
        return result;
    }
    int editorWindows() const { return int(desktop->windowsOf(commandEditorPid).size()); }
    QList<SimulatedKeyEvents::Posted> posted() const { return desktop->keyEvents().posted(); }

    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::unique_ptr<AccessibilityWaitClock> waitClock;
    QList<std::pair<qint32, QStringList>> pressed;
    QObject context;
};

TEST(NewWindowMenuTitles, NormalisedTitlesMatchOnlyTheKnownOnes)
{
    const QList<std::pair<QString, bool>> cases = {
        {"New Window", true},          {QString::fromUtf8("New Window…"), true},
        {"New Window...", true},       {"  NEW WINDOW \n", true},
        {"Open New Window", true},     {QString::fromUtf8("新建窗口"), true},
        {QString::fromUtf8("打開新的視窗…"), true},
        {"New Tab", false},            {"New Window Tab", false},
        {"New Private Window", false}, {QString::fromUtf8("New Window …"), false},
        {"", false},
    };
    for (const auto& [title, matches] : cases)
        EXPECT_EQ(NewWindowMenuTitlePolicy::matches(title), matches) << title.toStdString();
    EXPECT_EQ(NewWindowMenuTitlePolicy::knownTitles().size(), 10);
}

TEST(NewWindowActionPolicyTest, OfferedUnlessNotRegularOrKnownToHaveNoNewWindow)
{
    auto state = trustedState();
    state.applications = {app(10, "com.apple.calculator", "Calculator"), app(11, "", "Tool", "/opt/tool"),
                          app(12, "com.example.agent", "Agent", {}, ActivationPolicy::Accessory),
                          app(13, "com.example.editor", "Editor")};
    auto desktop = make(state);
    const auto platform = desktop->platform();

    struct Case {
        const char* name;
        qint32 pid;
        std::optional<QString> bundleIdentifier;
        bool isRunning;
        bool offered;
    };
    const QList<Case> cases = {
        {"calculator", 10, QString("com.apple.calculator"), true, false},
        {"no bundle identifier", 11, std::nullopt, true, true},
        {"accessory", 12, QString("com.example.agent"), true, false},
        {"regular", 13, QString("com.example.editor"), true, true},
        {"stopped, judged by its identifier", 0, QString("com.apple.DiskUtility"), false, false},
        {"stopped accessory process id is not looked up", 12, QString("com.example.agent"), false, true},
        {"running but gone", 99, QString("com.example.gone"), true, true},
        {"case matters", 13, QString("com.apple.CALCULATOR"), true, true},
    };
    for (const Case& c : cases) {
        RunningAppInfo info;
        info.pid = c.pid;
        info.bundleIdentifier = c.bundleIdentifier;
        info.isRunning = c.isRunning;
        EXPECT_EQ(NewWindowActionPolicy::canShowNewWindowAction(info, platform.workspace.get()), c.offered) << c.name;
    }
    EXPECT_EQ(NewWindowActionPolicy::unsupportedBundleIdentifiers().size(), 11);
}

TEST_F(NewWindowCommand, TheFirstEnabledPlainMatchingItemInMenuBarOrderIsPressed)
{
    build({commandMenuItem("Edit", true, {newWindowItem("New Window", false), commandMenuItem("Copy")}),
           commandMenuItem("File", true, {commandMenuItem(QString::fromUtf8("New Window…"), true, {commandMenuItem("Blank"), commandMenuItem("From Template")})}),
           commandMenuItem("Window", true, {commandMenuItem("Minimize"), newWindowItem("  NEW WINDOW  ")}),
           commandMenuItem("Help", true, {newWindowItem("New Window")})});
    ASSERT_TRUE(perform(commandEditorPid));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.first().second, (QStringList{"Window", "  NEW WINDOW  "}));
    EXPECT_EQ(editorWindows(), 2);
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(NewWindowCommand, ADisabledItemIsSkippedEvenWhereItTakesThePress)
{
    build({commandMenuItem("File", true, {newWindowItem("New Window", false)}),
           commandMenuItem("Window", true, {newWindowItem("New Window")})});
    const auto accessibility = std::make_shared<DisabledItemsTakePressAccessibility>(platform.accessibility);
    ASSERT_TRUE(perform(commandEditorPid, accessibility));
    EXPECT_EQ(accessibility->ignoredPresses, 0) << "the disabled item was pressed";
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.first().second, (QStringList{"Window", "New Window"}));
    EXPECT_EQ(editorWindows(), 2);
}

TEST_F(NewWindowCommand, AnItemThatOnlyTakesPickCountsAsPressed)
{
    build({commandMenuItem("File", true, {newWindowItem("New Window")})});
    ASSERT_TRUE(perform(commandEditorPid, std::make_shared<PickOnlyAccessibility>(platform.accessibility)));
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(editorWindows(), 2);
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(NewWindowCommand, WithoutAMatchingItemCommandNGoesToTheProcessAlone)
{
    auto shortcutOnly = newWindowItem("New Document");
    build({commandMenuItem("File", true, {shortcutOnly, commandMenuItem("New Tab")})});
    ASSERT_TRUE(perform(commandEditorPid));
    EXPECT_TRUE(pressed.isEmpty());
    const quint64 command = quint64(platform::KeyModifier::Command);
    EXPECT_EQ(posted(), (QList<SimulatedKeyEvents::Posted>{{{45, true, command}, commandEditorPid}, {{45, false, command}, commandEditorPid}}));
    // The editor, not the frontmost mail application, made the window.
    EXPECT_EQ(editorWindows(), 2);
    EXPECT_EQ(desktop->windowsOf(200).size(), 0);
}

TEST_F(NewWindowCommand, ASlowMenuBarRunsOutOfTimeAndTheKeystrokeFollows)
{
    build({commandMenuItem("Edit", true, {commandMenuItem("Undo"), commandMenuItem("Redo"), commandMenuItem("Cut"), commandMenuItem("Copy")}),
           commandMenuItem("File", true, {newWindowItem("New Window")})});
    desktop->setAccessibilityAnswerDelay(commandEditorPid, 100ms); // within the 0.12 s time-out, but slow
    ASSERT_TRUE(perform(commandEditorPid));
    // The search stopped reading once 0.35 s had passed, before it reached the File menu (reading
    // every menu would have taken about two seconds).
    const auto waits = desktop->accessibility().waits();
    EXPECT_GE(waits.total, NewWindowCommandService::menuSearchDeadline);
    EXPECT_LT(waits.total, 1s);
    EXPECT_TRUE(pressed.isEmpty());
    EXPECT_EQ(posted().size(), 2);
    EXPECT_EQ(editorWindows(), 2);
}

TEST_F(NewWindowCommand, NoTrustOrNoProcessMeansNoWindowAndNoKeystroke)
{
    auto untrusted = trustedState();
    untrusted.permissions.accessibility = PermissionStatus::Denied;
    build({commandMenuItem("File", true, {newWindowItem("New Window")})}, untrusted);
    EXPECT_FALSE(perform(commandEditorPid));
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_EQ(editorWindows(), 1);
    build({commandMenuItem("File", true, {newWindowItem("New Window")})});
    EXPECT_FALSE(perform(4242));
    desktop->quit(commandEditorPid);
    EXPECT_FALSE(perform(commandEditorPid));
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_TRUE(pressed.isEmpty());
}

} // namespace
