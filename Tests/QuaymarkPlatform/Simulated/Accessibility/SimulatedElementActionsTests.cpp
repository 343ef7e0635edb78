#include "Simulated/DesktopFixture.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include "QuaymarkPlatform/SignalLog.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

// The simulated applications answer presses on their rows, buttons and menu commands the way the
// real ones do, so callers are checked against what the application shows afterwards.

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr qint32 elementEditorPid = 300;
constexpr qint32 divedPid = 500;
constexpr qint32 dshPid = 600;
constexpr quint32 dshWindow = 61;
constexpr quint64 elementCommandKey = static_cast<quint64>(KeyModifier::Command);
constexpr quint64 shift = static_cast<quint64>(KeyModifier::Shift);

class SimulatedAssistants : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/assistants.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
    }

    SimulatedAccessibility& ax() { return desktop->accessibility(); }

    QList<AccessibilityElement> children(const AccessibilityElement& element)
    {
        const auto value = ax().copyAttribute(element, QStringLiteral("AXChildren"));
        return value ? value->toElements().value_or(QList<AccessibilityElement>{}) : QList<AccessibilityElement>{};
    }
    QString string(const AccessibilityElement& element, const char* attribute)
    {
        const auto value = ax().copyAttribute(element, QString::fromLatin1(attribute));
        return value ? value->toString().value_or(QString()) : QString();
    }

    // The rows the application shows below the element, as its accessibility tree reads: the
    // row's text, "*" before a selected one, "+" / "-" before an unfolded / folded header.
    QStringList rows(const AccessibilityElement& element)
    {
        QStringList result;
        for (const auto& child : children(element)) {
            if (string(child, "AXRole") == QLatin1String("AXRow")) {
                QString mark;
                if (const auto disclosing = ax().copyAttribute(child, QStringLiteral("AXDisclosing")))
                    mark = disclosing->toBool().value_or(false) ? QStringLiteral("+") : QStringLiteral("-");
                if (const auto selected = ax().copyAttribute(child, QStringLiteral("AXSelected")); selected && selected->toBool() == true)
                    mark = QStringLiteral("*");
                const auto texts = children(child);
                result << mark + (texts.isEmpty() ? QString() : string(texts.first(), "AXValue"));
            }
            result << rows(child);
        }
        return result;
    }
    QStringList rows(quint32 window) { return rows(ax().windowElement(window)); }

    AccessibilityElement custom(quint32 window, const QList<int>& path) { return ax().customElementAt(window, path); }
    bool press(const AccessibilityElement& element) { return ax().performAction(element, QStringLiteral("AXPress")).has_value(); }

    void exposeDSH() { ASSERT_TRUE(ax().setAttribute(ax().applicationElement(dshPid), QStringLiteral("AXManualAccessibility"), true)); }

    std::shared_ptr<SimulatedDesktop> desktop;
};

} // namespace

TEST_F(SimulatedAssistants, AnElectronApplicationShowsItsContentOnlyOnceManualAccessibilityIsSet)
{
    // The window's own content, its frame's close button aside.
    const auto content = [&] {
        QStringList titles;
        for (const auto& child : children(ax().windowElement(dshWindow))) {
            if (string(child, "AXSubrole") != QLatin1String("AXCloseButton"))
                titles << string(child, "AXTitle");
        }
        return titles;
    };
    EXPECT_TRUE(content().isEmpty());
    EXPECT_EQ(ax().copyAttribute(custom(dshWindow, {0}), QStringLiteral("AXRole")).error(), AccessibilityError::InvalidElement);

    exposeDSH();
    EXPECT_EQ(content(), QStringList({"Open sidebar", "New session"})); // the sidebar is closed
}

TEST_F(SimulatedAssistants, TheSidebarButtonRevealsTheOutline)
{
    exposeDSH();
    ASSERT_TRUE(press(custom(dshWindow, {0})));
    EXPECT_EQ(rows(dshWindow), QStringList({"+Work", "*Plan", "Review", "-Personal"}));
    EXPECT_FALSE(desktop->elementWithIdentifier(dshPid, QStringLiteral("sessions"))->isHidden);

    desktop->setElementHidden(dshPid, QStringLiteral("sessions"), true);
    EXPECT_TRUE(rows(dshWindow).isEmpty());
}

TEST_F(SimulatedAssistants, PressingARowMakesItTheOneSelectedRow)
{
    exposeDSH();
    desktop->setElementHidden(dshPid, QStringLiteral("sessions"), false);
    auto observer = ax().createObserver(dshPid);
    ASSERT_TRUE(observer.has_value());
    ASSERT_TRUE((*observer)->addNotification(ax().applicationElement(dshPid), QStringLiteral("AXSelectedRowsChanged")));
    SignalLog<AccessibilityElement, QString> changes(observer->get(), &AccessibilityObserver::notified);

    ASSERT_TRUE(press(custom(dshWindow, {2, 0, 2}))); // "Review"
    EXPECT_EQ(rows(dshWindow), QStringList({"+Work", "Plan", "*Review", "-Personal"}));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(std::get<0>(changes.at(0)), custom(dshWindow, {2})); // announced by the outline
}

TEST_F(SimulatedAssistants, AHeaderRowFoldsAndUnfoldsTheRestOfItsGroup)
{
    exposeDSH();
    desktop->setElementHidden(dshPid, QStringLiteral("sessions"), false);

    ASSERT_TRUE(press(custom(dshWindow, {2, 1, 0}))); // "Personal" unfolds
    EXPECT_EQ(rows(dshWindow), QStringList({"+Work", "*Plan", "Review", "+Personal", "Budget"}));
    ASSERT_TRUE(press(custom(dshWindow, {2, 0, 0}))); // "Work" folds
    EXPECT_EQ(rows(dshWindow), QStringList({"-Work", "+Personal", "Budget"}));
    // A folded row is gone from the tree, so its handle no longer answers.
    EXPECT_EQ(ax().copyAttribute(custom(dshWindow, {2, 0, 1}), QStringLiteral("AXRole")).error(),
              AccessibilityError::InvalidElement);
}

TEST_F(SimulatedAssistants, ANewChatButtonAddsASelectedRowAboveTheProjectsChats)
{
    const auto button = custom(51, {0, 0, 1});
    EXPECT_EQ(string(button, "AXDescription"), QStringLiteral("New chat in Research"));
    ASSERT_TRUE(press(button));
    EXPECT_EQ(rows(51), QStringList({"*New chat", "Sources"}));
}

TEST_F(SimulatedAssistants, AKeyEquivalentRunsTheCommandOfTheProcessItIsPostedTo)
{
    exposeDSH();
    desktop->setElementHidden(dshPid, QStringLiteral("sessions"), false);
    SignalLog<qint32, QStringList> pressed(desktop.get(), &SimulatedDesktop::menuItemPressed);
    auto& keys = desktop->keyEvents();

    // The editor is in front: a keystroke without a target reaches it, not DSH.
    ASSERT_TRUE(keys.postKeyStroke(45, elementCommandKey));
    EXPECT_EQ(desktop->windowsOf(elementEditorPid).size(), 2);
    EXPECT_EQ(rows(dshWindow), QStringList({"+Work", "*Plan", "Review", "-Personal"}));

    struct Case {
        const char* name;
        quint16 key;
        quint64 flags;
        QStringList rows;
        int dshWindows;
    };
    const QList<Case> cases{
        {"N alone is no elementCommandKey", 45, 0, {"+Work", "*Plan", "Review", "-Personal"}, 1},
        {"another key", 11, elementCommandKey, {"+Work", "*Plan", "Review", "-Personal"}, 1},
        {"elementCommandKey-N: a new session", 45, elementCommandKey, {"+Work", "Plan", "Review", "-Personal", "*New session"}, 1},
        {"shift-elementCommandKey-N: a new window", 45, elementCommandKey | shift, {"+Work", "Plan", "Review", "-Personal", "*New session"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(keys.postKeyStroke(c.key, c.flags, dshPid));
        EXPECT_EQ(rows(dshWindow), c.rows);
        EXPECT_EQ(desktop->windowsOf(dshPid).size(), c.dshWindows);
    }
    // Each elementCommandKey ran once (on key-down), and none counts as a press through accessibility.
    EXPECT_EQ(pressed.count(), 0);
}

TEST_F(SimulatedAssistants, AMenuCommandPressedThroughAccessibilityRunsItsEffect)
{
    exposeDSH();
    desktop->setElementHidden(dshPid, QStringLiteral("sessions"), false);
    const auto menuBar = ax().copyAttribute(ax().applicationElement(dshPid), QStringLiteral("AXMenuBar"))->toElement();
    const auto file = children(*menuBar).at(1);         // after the system menu
    const auto newSession = children(children(file).at(0)).at(0);
    EXPECT_EQ(string(newSession, "AXTitle"), QStringLiteral("New Session"));
    ASSERT_TRUE(press(newSession));
    EXPECT_EQ(rows(dshWindow).last(), QStringLiteral("*New session"));
}

namespace {

struct PressEffectCase {
    const char* name;
    const char* json;
    std::optional<SimulatedPressEffect> effect; // none: rejected
};

void PrintTo(const PressEffectCase& c, std::ostream* out) { *out << c.name; }

class PressEffectForms : public ::testing::TestWithParam<PressEffectCase> {};

} // namespace

TEST_P(PressEffectForms, ReadFromTheFixtureOrRejected)
{
    const auto& c = GetParam();
    const QByteArray document = QByteArray(R"({"displays": [{"id": 1, "frame": [0, 0, 800, 600], "primary": true,
        "spaces": [{"id": 1}]}], "applications": [{"name": "App", "pid": 10, "windows": [{"number": 1,
        "bounds": [0, 0, 100, 100], "elements": [{"role": "AXButton", "onPress": )") + c.json + "}]}]}]}";
    const auto state = DesktopFixture::parse(document, QStringLiteral("press.json"), QString());
    if (!c.effect) {
        ASSERT_FALSE(state.has_value());
        EXPECT_EQ(state.error().path, QStringLiteral("applications[0].windows[0].elements[0].onPress"));
        return;
    }
    ASSERT_TRUE(state.has_value()) << qPrintable(state.error().message());
    EXPECT_EQ(state->windows.at(0).elements.at(0).pressEffect, *c.effect);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, PressEffectForms,
    ::testing::Values(
        PressEffectCase{"reveal", R"({"reveal": "sidebar"})", SimulatedPressEffect{SimulatedPressEffect::Kind::Reveal, "sidebar", {}}},
        PressEffectCase{"addRow", R"({"addRow": "list", "text": "New"})", SimulatedPressEffect{SimulatedPressEffect::Kind::AddRow, "list", "New"}},
        PressEffectCase{"openWindow", R"({"openWindow": "Untitled"})", SimulatedPressEffect{SimulatedPressEffect::Kind::OpenWindow, {}, "Untitled"}},
        PressEffectCase{"openTab", R"({"openTab": "https://a.example/", "text": "A"})", SimulatedPressEffect{SimulatedPressEffect::Kind::OpenTab, "https://a.example/", "A"}},
        PressEffectCase{"openTabUntitled", R"({"openTab": "https://a.example/"})", SimulatedPressEffect{SimulatedPressEffect::Kind::OpenTab, "https://a.example/", {}}},
        PressEffectCase{"openTabAndWindow", R"({"openTab": "https://a.example/", "openWindow": "b"})", std::nullopt},
        PressEffectCase{"addRowWithoutText", R"({"addRow": "list"})", std::nullopt},
        PressEffectCase{"twoKinds", R"({"reveal": "a", "openWindow": "b"})", std::nullopt},
        PressEffectCase{"textWithoutRow", R"({"reveal": "a", "text": "b"})", std::nullopt},
        PressEffectCase{"unknownField", R"({"close": "a"})", std::nullopt},
        PressEffectCase{"notAnObject", R"("reveal")", std::nullopt}),
    [](const ::testing::TestParamInfo<PressEffectCase>& info) { return std::string(info.param.name); });
