#include "Services/Conversations/AssistantAccessibilityControls.hpp"

#include "Foundation/Deadline.hpp"
#include "Services/Accessibility/AccessibilityTreeSearch.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include "QuaymarkPlatform/SignalLog.hpp"
#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

// Buttons and rows of the assistants, checked against what the simulated applications show
// afterwards; time moves only through the sleeper's pauses.

using namespace quaymark;
using namespace desktopbuilder;
using namespace std::chrono_literals;
using Controls = AssistantAccessibilityControls;
using SessionStart = Controls::SessionStart;

namespace {

constexpr qint32 assistantEditorPid = 300;
constexpr qint32 divedPid = 500;
constexpr qint32 dshPid = 600;
constexpr quint32 divedWindow = 51;
constexpr quint32 dshWindow = 61;
const QString sessions = QStringLiteral("sessions");

SimulatedElement text(const QString& value)
{
    SimulatedElement e;
    e.role = QStringLiteral("AXStaticText");
    e.value = AccessibilityValue(value);
    return e;
}

SimulatedElement button(const QString& title, const QString& description = {})
{
    SimulatedElement e;
    e.role = QStringLiteral("AXButton");
    e.title = title;
    e.description = description;
    e.actions = {QStringLiteral("AXPress")};
    return e;
}

SimulatedElement withEffect(SimulatedElement e, SimulatedPressEffect::Kind kind, const QString& target, const QString& label = {})
{
    e.pressEffect = SimulatedPressEffect{kind, target, label};
    return e;
}

SimulatedElement group(QList<SimulatedElement> children, const QString& identifier = {})
{
    SimulatedElement e;
    e.role = QStringLiteral("AXGroup");
    e.identifier = identifier;
    e.children = std::move(children);
    return e;
}

SimulatedElement row(const QString& label, std::optional<bool> selected = false)
{
    SimulatedElement e;
    e.role = QStringLiteral("AXRow");
    e.identifier = label; // names the row in the presses the application reports
    e.actions = {QStringLiteral("AXPress")};
    if (selected)
        e.attributes.append({QStringLiteral("AXSelected"), *selected});
    e.children = {text(label)};
    return e;
}

SimulatedElement header(const QString& label, bool unfolded)
{
    SimulatedElement e = row(label, std::nullopt);
    e.attributes.append({QStringLiteral("AXDisclosing"), unfolded});
    return e;
}

// A workspace: its header row, then its sessions (shown only while it is unfolded).
SimulatedElement workspace(const QString& name, bool unfolded, QList<SimulatedElement> rows)
{
    for (auto& r : rows)
        r.isHidden = !unfolded;
    rows.prepend(header(name, unfolded));
    return group(std::move(rows));
}

SimulatedElement outline(QList<SimulatedElement> children, bool hidden = false)
{
    SimulatedElement e;
    e.role = QStringLiteral("AXOutline");
    e.identifier = sessions;
    e.isHidden = hidden;
    e.children = std::move(children);
    return e;
}

SimulatedElement project(const QString& name, const QString& identifier, const QString& label = {})
{
    const QString buttonLabel = label.isEmpty() ? QStringLiteral("New chat in ") + name : label;
    return group({text(name), withEffect(button({}, buttonLabel), SimulatedPressEffect::Kind::AddRow, identifier, "New chat"),
                  row("Older chat")},
                 identifier);
}

SimulatedWindow contentWindow(quint32 number, qint32 pid, QList<SimulatedElement> elements)
{
    auto w = window(number, pid, QStringLiteral("Main"), QRectF(100, 60, 1000, 700));
    w.hasCloseButton = false; // the walks below see only the application's own content
    w.elements = std::move(elements);
    return w;
}

SimulatedMenuItem newSessionCommand(SimulatedPressEffect effect)
{
    SimulatedMenuItem item;
    item.title = QStringLiteral("New Session");
    item.virtualKey = 45;
    item.keyCharacter = QStringLiteral("N");
    item.pressEffect = std::move(effect);
    SimulatedMenuItem file;
    file.title = QStringLiteral("File");
    file.items = {item};
    return file;
}

class AssistantControlsTest : public ::testing::Test {
protected:
    // Dived with one project, DSH (which needs manual accessibility) with its new-session button,
    // and an editor in front of both.
    void build(QList<SimulatedElement> divedElements, QList<SimulatedElement> dshElements,
               std::optional<SimulatedPressEffect> commandN = SimulatedPressEffect{SimulatedPressEffect::Kind::AddRow, sessions, "New session"},
               QList<SimulatedWindow> moreWindows = {})
    {
        auto state = trustedState();
        auto editor = app(assistantEditorPid, "com.example.editor", "Editor");
        editor.info.isActive = true;
        auto dived = app(divedPid, "com.openai.dived", "Dived");
        auto dsh = app(dshPid, "com.deepseek.dsh", "DSH");
        dsh.requiresManualAccessibility = true;
        if (commandN)
            dsh.menuBar = {newSessionCommand(*commandN)};
        state.applications = {editor, dived, dsh};
        state.windows = {window(31, assistantEditorPid, "Draft", QRectF(0, 30, 800, 600))};
        state.windows += moreWindows;
        state.windows.append(contentWindow(divedWindow, divedPid, std::move(divedElements)));
        state.windows.append(contentWindow(dshWindow, dshPid, std::move(dshElements)));
        desktop = make(state);
        platform = desktop->platform();
        keyEvents = std::shared_ptr<platform::KeyEvents>(desktop, &desktop->keyEvents());
        controls = std::make_unique<Controls>(Controls::Dependencies{platform.accessibility, keyEvents, &clock, &sleeper});
        presses = std::make_unique<SignalLog<qint32, QString, QString>>(desktop.get(), &SimulatedDesktop::elementActionPerformed);
    }

    // The usual DSH window: the new-session button and an open sidebar with two workspaces.
    void buildDSH(QList<SimulatedElement> outlineChildren, bool sidebarHidden = false, QList<SimulatedElement> before = {})
    {
        before.append(withEffect(button("New session"), SimulatedPressEffect::Kind::AddRow, sessions, "New session"));
        before.append(outline(std::move(outlineChildren), sidebarHidden));
        build({project("Research", "research")}, std::move(before));
    }

    QList<SimulatedElement> twoWorkspaces()
    {
        return {workspace("Work", true, {row("Plan", true), row("Review")}),
                workspace("Personal", false, {row("Budget")})};
    }

    // The rows of an element of the simulated state, shown or not: "*" marks the selected one,
    // "+" / "-" an unfolded / folded header.
    static QStringList rowsOf(const SimulatedElement& element)
    {
        QStringList result;
        for (const auto& child : element.children) {
            if (child.role == QLatin1String("AXRow")) {
                QString mark;
                for (const auto& [name, value] : child.attributes) {
                    if (name == QLatin1String("AXSelected") && value.toBool() == true)
                        mark = QStringLiteral("*");
                    if (name == QLatin1String("AXDisclosing"))
                        mark = value.toBool() == true ? QStringLiteral("+") : QStringLiteral("-");
                }
                result << mark + child.children.value(0).value->toString().value_or(QString());
            }
            result << rowsOf(child);
        }
        return result;
    }
    QStringList rows(qint32 pid, const QString& identifier)
    {
        const auto guard = desktop->lock();
        const auto* element = desktop->elementWithIdentifier(pid, identifier);
        return element ? rowsOf(*element) : QStringList{QStringLiteral("<no ") + identifier + QLatin1Char('>')};
    }

    // Presses the application took, by element name.
    QStringList pressed() const
    {
        QStringList names;
        for (int i = 0; i < presses->count(); ++i)
            names << std::get<1>(presses->at(i));
        return names;
    }
    Duration slept() const
    {
        Duration total{0};
        for (Duration pause : sleeper.pauses())
            total += pause;
        return total;
    }

    ManualClock clock;
    ManualSleeper sleeper{clock};
    std::shared_ptr<SimulatedDesktop> desktop;
    platform::Platform platform;
    std::shared_ptr<platform::KeyEvents> keyEvents;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<SignalLog<qint32, QString, QString>> presses;
};

} // namespace

// ---- Dived ---------------------------------------------------------------------------------------

TEST_F(AssistantControlsTest, DivedButtonMatchesEitherLabelExactlyInTitleOrDescription)
{
    struct Case {
        const char* name;
        SimulatedElement button;
        bool pressed;
    };
    const QList<Case> cases{
        {"English in the description", button({}, "New chat in Research"), true},
        {"English in the title", button("New chat in Research"), true},
        {"Chinese", button("在 Research 中创建新聊天"), true},
        {"other letter case", button({}, "New Chat in Research"), false},
        {"extra space", button({}, "New chat in  Research"), false},
        {"trailing space", button("New chat in Research "), false},
        {"another project", button({}, "New chat in Research notes"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({group({text("Research"), withEffect(c.button, SimulatedPressEffect::Kind::AddRow, "research", "New chat"),
                      row("Older chat")},
                     "research")},
              {});
        EXPECT_EQ(controls->pressDivedSectionNewThreadButton(divedPid, "Research"), c.pressed);
        EXPECT_EQ(rows(divedPid, "research"),
                  c.pressed ? QStringList({"*New chat", "Older chat"}) : QStringList({"Older chat"}));
    }
}

TEST_F(AssistantControlsTest, DivedTwoProjectsOfTheSameNameTakeTheFirstInDocumentOrder)
{
    // The front window first, and in it the first child first.
    auto front = contentWindow(50, divedPid, {group({project("Research", "front-a"), project("Research", "front-b")})});
    build({project("Research", "back")}, {}, std::nullopt, {front});

    EXPECT_TRUE(controls->pressDivedSectionNewThreadButton(divedPid, "Research"));
    EXPECT_EQ(rows(divedPid, "front-a"), QStringList({"*New chat", "Older chat"}));
    EXPECT_EQ(rows(divedPid, "front-b"), QStringList({"Older chat"}));
    EXPECT_EQ(rows(divedPid, "back"), QStringList({"Older chat"}));
}

TEST_F(AssistantControlsTest, DivedRefusesWithoutTrustOrNameAndWhenThePressFails)
{
    auto disabled = button({}, "New chat in Archive");
    disabled.isEnabled = false; // its press fails
    build({project("Research", "research"), group({text("Archive"), disabled})}, {});

    EXPECT_FALSE(controls->pressDivedSectionNewThreadButton(divedPid, ""));
    EXPECT_FALSE(controls->pressDivedSectionNewThreadButton(divedPid, "Archive"));
    EXPECT_FALSE(controls->pressDivedSectionNewThreadButton(4242, "Research")); // no such process
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_FALSE(controls->pressDivedSectionNewThreadButton(divedPid, "Research"));
    EXPECT_EQ(rows(divedPid, "research"), QStringList({"Older chat"}));
}

TEST_F(AssistantControlsTest, DivedSearchStopsAfterTwoThousandElements)
{
    // Examined before the button: the window, the filler group, its texts, the project's group
    // and its name: 4 + fillers.
    for (const auto& [fillers, found] : {std::pair{1995, true}, std::pair{1996, false}}) {
        SCOPED_TRACE(fillers);
        build({group(QList<SimulatedElement>(fillers, text("filler"))), project("Research", "research")}, {});
        EXPECT_EQ(controls->pressDivedSectionNewThreadButton(divedPid, "Research"), found);
        EXPECT_EQ(rows(divedPid, "research").size(), found ? 2 : 1);
    }
}

// ---- DSH: selecting a session ---------------------------------------------------------------------

TEST_F(AssistantControlsTest, SelectingASessionPressesItsRowUnlessItIsSelectedAlready)
{
    buildDSH(twoWorkspaces());

    EXPECT_TRUE(controls->selectDSHSession(dshPid, "Plan"));
    EXPECT_TRUE(pressed().isEmpty()); // already selected: no press
    EXPECT_TRUE(desktop->runningApplication(dshPid)->manualAccessibility);

    EXPECT_TRUE(controls->selectDSHSession(dshPid, "Review"));
    EXPECT_EQ(rows(dshPid, sessions), QStringList({"+Work", "Plan", "*Review", "-Personal", "Budget"}));
    EXPECT_TRUE(sleeper.pauses().isEmpty());
}

TEST_F(AssistantControlsTest, ASessionInAFoldedWorkspaceIsFoundAfterUnfoldingIt)
{
    buildDSH(twoWorkspaces());

    EXPECT_TRUE(controls->selectDSHSession(dshPid, "Budget"));
    EXPECT_EQ(rows(dshPid, sessions), QStringList({"+Work", "Plan", "Review", "+Personal", "*Budget"}));
    EXPECT_EQ(sleeper.pauses(), QList<Duration>({80ms}));
}

TEST_F(AssistantControlsTest, AnUnknownSessionFailsAtOnceAndHeadersAreNeverTakenForSessions)
{
    buildDSH({workspace("Work", true, {row("Plan", true)}), workspace("Review", true, {row("Notes")})});

    // "Review" is only a workspace's header: nothing folded to look into, so no waiting either.
    EXPECT_FALSE(controls->selectDSHSession(dshPid, "Review"));
    EXPECT_FALSE(controls->selectDSHSession(dshPid, "Unknown"));
    EXPECT_TRUE(pressed().isEmpty());
    EXPECT_TRUE(sleeper.pauses().isEmpty());
    EXPECT_EQ(rows(dshPid, sessions), QStringList({"+Work", "*Plan", "+Review", "Notes"}));

    EXPECT_FALSE(controls->selectDSHSession(dshPid, ""));
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_FALSE(controls->selectDSHSession(dshPid, "Notes"));
}

TEST_F(AssistantControlsTest, AClosedSidebarIsOpenedByItsButtonInEveryLanguage)
{
    for (const QString& label : Controls::dshOpenSidebarLabels()) {
        SCOPED_TRACE(label.toStdString());
        sleeper.reset();
        buildDSH(twoWorkspaces(), true, {withEffect(button(label), SimulatedPressEffect::Kind::Reveal, sessions)});

        EXPECT_TRUE(controls->selectDSHSession(dshPid, "Review"));
        EXPECT_EQ(rows(dshPid, sessions), QStringList({"+Work", "Plan", "*Review", "-Personal", "Budget"}));
        EXPECT_EQ(pressed(), QStringList({label, "Review"}));
        EXPECT_EQ(sleeper.pauses(), QList<Duration>({80ms}));
    }
    EXPECT_EQ(Controls::dshOpenSidebarLabels().size(), 7);
}

TEST_F(AssistantControlsTest, ASidebarThatStaysClosedIsPressedForOnceAndWaitedForUntilTheDeadline)
{
    buildDSH(twoWorkspaces(), true, {button("Open sidebar")}); // the press does nothing

    EXPECT_FALSE(controls->selectDSHSession(dshPid, "Review"));
    EXPECT_EQ(pressed(), QStringList({"Open sidebar"}));
    EXPECT_EQ(slept(), Controls::selectDSHSessionTimeout);
    for (Duration pause : sleeper.pauses())
        EXPECT_LE(pause, Controls::dshRetryPause);
}

TEST_F(AssistantControlsTest, ASidebarThatOpensLateIsFoundByTheRetries)
{
    buildDSH(twoWorkspaces(), true, {button("Open sidebar")});
    sleeper.setOnSleep([&](Duration) {
        if (clock.monotonic() >= 300ms)
            desktop->setElementHidden(dshPid, sessions, false);
    });

    EXPECT_TRUE(controls->selectDSHSession(dshPid, "Review"));
    EXPECT_EQ(clock.monotonic(), 320ms); // the fourth retry, 0.08 s apart
    EXPECT_EQ(pressed(), QStringList({"Open sidebar", "Review"}));
}

TEST_F(AssistantControlsTest, SessionRowSearchStopsAfterThreeHundredElements)
{
    // Examined: the workspace group, its sessions, then the target.
    for (const auto& [others, found] : {std::pair{298, true}, std::pair{299, false}}) {
        SCOPED_TRACE(others);
        QList<SimulatedElement> list(others, row("Older"));
        list.append(row("Target"));
        buildDSH({workspace("Work", true, list)});
        EXPECT_EQ(controls->selectDSHSession(dshPid, "Target"), found);
        EXPECT_EQ(rows(dshPid, sessions).last(), found ? QStringLiteral("*Target") : QStringLiteral("Target"));
    }
}

TEST_F(AssistantControlsTest, TheWholeTreeSearchIsBoundedToo)
{
    // The sidebar comes after 2000 other elements: it is never seen, and so it is waited for
    // (here by a slow application: the first pause uses up the time).
    buildDSH(twoWorkspaces(), false, {group(QList<SimulatedElement>(2000, text("filler")))});
    sleeper.setOnSleep([&](Duration) { clock.advance(Controls::selectDSHSessionTimeout); });
    EXPECT_FALSE(controls->selectDSHSession(dshPid, "Review"));
    EXPECT_TRUE(pressed().isEmpty());
    EXPECT_EQ(sleeper.pauses(), QList<Duration>({Controls::dshRetryPause}));
}

// ---- DSH: a new session ---------------------------------------------------------------------------

TEST_F(AssistantControlsTest, TheNewSessionButtonIsPressedInEveryLanguageAndTheNewRowConfirmsIt)
{
    for (const QString& label : Controls::dshNewSessionLabels()) {
        SCOPED_TRACE(label.toStdString());
        build({}, {withEffect(button({}, label), SimulatedPressEffect::Kind::AddRow, sessions, "New session"),
                   outline(twoWorkspaces())},
              std::nullopt);
        EXPECT_EQ(controls->startNewDSHSession(dshPid), SessionStart::confirmed);
        EXPECT_EQ(rows(dshPid, sessions), QStringList({"+Work", "Plan", "Review", "-Personal", "Budget", "*New session"}));
        EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
    }
    EXPECT_EQ(Controls::dshNewSessionLabels().size(), 10);
}

TEST_F(AssistantControlsTest, WithoutTheButtonCommandNGoesToTheProcessNotToTheFrontmostApplication)
{
    struct Case {
        const char* name;
        SimulatedElement button;
    };
    auto disabled = button("New session");
    disabled.isEnabled = false;
    const QList<Case> cases{
        {"other letter case", button("new session")},
        {"trailing space", button("New session ")},
        {"the press fails", disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({}, {c.button, outline(twoWorkspaces())});
        EXPECT_EQ(controls->startNewDSHSession(dshPid), SessionStart::confirmed);
        EXPECT_EQ(rows(dshPid, sessions).last(), QStringLiteral("*New session"));
        const quint64 commandFlag = static_cast<quint64>(KeyModifier::Command);
        const QList<SimulatedKeyEvents::Posted> expected{{{45, true, commandFlag}, dshPid}, {{45, false, commandFlag}, dshPid}};
        EXPECT_EQ(desktop->keyEvents().posted(), expected);
        EXPECT_EQ(desktop->windowsOf(assistantEditorPid).size(), 1);
    }
}

TEST_F(AssistantControlsTest, ANewWindowConfirmsASessionWhenTheSidebarIsClosed)
{
    build({}, {outline(twoWorkspaces(), true)}, SimulatedPressEffect{SimulatedPressEffect::Kind::OpenWindow, {}, "DSH"});
    EXPECT_EQ(controls->startNewDSHSession(dshPid), SessionStart::confirmed);
    EXPECT_EQ(desktop->windowsOf(dshPid).size(), 2);
}

TEST_F(AssistantControlsTest, ANewSessionThatNeverShowsIsReportedUnconfirmedAfterTheWait)
{
    struct Case {
        const char* name;
        QList<SimulatedElement> elements;
        int keysPosted;
    };
    const QList<Case> cases{
        // The keystroke reaches an application without such a command.
        {"keystroke ignored", {outline(twoWorkspaces())}, 2},
        // The button takes the press but nothing happens: no keystroke after it (no second session).
        {"button without effect", {button("New session"), outline(twoWorkspaces())}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sleeper.reset();
        build({}, c.elements, std::nullopt);
        EXPECT_EQ(controls->startNewDSHSession(dshPid), SessionStart::unconfirmed);
        EXPECT_EQ(desktop->keyEvents().posted().size(), c.keysPosted);
        EXPECT_EQ(slept(), Controls::newSessionConfirmationTimeout);
        EXPECT_EQ(rows(dshPid, sessions), QStringList({"+Work", "*Plan", "Review", "-Personal", "Budget"}));
    }
}

TEST_F(AssistantControlsTest, ANewSessionFailsWithoutTrustOrAWayToPostTheKeystroke)
{
    build({}, {outline(twoWorkspaces())});
    controls = std::make_unique<Controls>(Controls::Dependencies{platform.accessibility, nullptr, &clock, &sleeper});
    EXPECT_EQ(controls->startNewDSHSession(dshPid), SessionStart::failed);

    controls = std::make_unique<Controls>(Controls::Dependencies{platform.accessibility, keyEvents, &clock, &sleeper});
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(controls->startNewDSHSession(dshPid), SessionStart::failed);
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
    EXPECT_TRUE(sleeper.pauses().isEmpty());
}

TEST_F(AssistantControlsTest, BackgroundCallsRunOnTheWorkerWithTheSameResults)
{
    buildDSH(twoWorkspaces());
    auto select = controls->selectDSHSessionInBackground(dshPid, "Budget");
    select.waitForFinished();
    EXPECT_TRUE(select.result());
    auto start = controls->startNewDSHSessionInBackground(dshPid);
    start.waitForFinished();
    EXPECT_EQ(start.result(), SessionStart::confirmed);
    auto chat = controls->pressDivedSectionNewThreadButtonInBackground(divedPid, "Research");
    chat.waitForFinished();
    EXPECT_TRUE(chat.result());
    EXPECT_EQ(rows(dshPid, sessions), QStringList({"+Work", "Plan", "Review", "+Personal", "Budget", "*New session"}));
    EXPECT_EQ(rows(divedPid, "research"), QStringList({"*New chat", "Older chat"}));
}

// ---- The search itself ----------------------------------------------------------------------------

TEST_F(AssistantControlsTest, TreeSearchGivesUpAtItsDeadline)
{
    build({group(QList<SimulatedElement>(100, text("filler"))), project("Research", "research")}, {});
    auto& ax = *platform.accessibility;
    const auto application = ax.applicationElement(divedPid);
    int examined = 0;
    const AccessibilityTreeSearch search{2000, std::nullopt};
    const Deadline deadline(clock, 50ms);
    const auto found = search.firstElement(ax, application, deadline, [&](const AccessibilityTreeSearch::Element&) {
        ++examined;
        clock.advance(10ms); // each element takes 10 ms to answer
        return false;
    });
    EXPECT_FALSE(found.has_value());
    EXPECT_EQ(examined, 5);
}
