// The readers of AT-SPI answers: the shapes they take and those they refuse.

#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"
#include "Freedesktop/Accessibility/AtspiAnswers.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <limits>

using namespace quaymark::platform;

namespace {

using WireKind = AtspiWireValue::Kind;

AtspiWireValue wireText(const QString& text, WireKind kind = WireKind::Text)
{
    AtspiWireValue value;
    value.kind = kind;
    value.text = text;
    return value;
}

AtspiWireValue wireSigned(qint64 number)
{
    AtspiWireValue value;
    value.kind = WireKind::Signed;
    value.number = number;
    return value;
}

AtspiWireValue wireUnsigned(quint64 number)
{
    AtspiWireValue value;
    value.kind = WireKind::Unsigned;
    value.unsignedNumber = number;
    return value;
}

AtspiWireValue wireOf(WireKind kind, QList<AtspiWireValue> items)
{
    AtspiWireValue value;
    value.kind = kind;
    value.items = std::move(items);
    return value;
}

AtspiWireValue wireReference(const QString& bus, const QString& path)
{
    return wireOf(WireKind::Structure, {wireText(bus), wireText(path, WireKind::Path)});
}

TEST(AtspiAnswers, ReferencesTakeABusNameAndAnObjectPathOnly)
{
    struct Case {
        const char* name;
        AtspiWireValue value;
        bool accepted;
    };
    const QList<Case> cases{
        {"unique name", wireReference(":1.2", "/org/a11y/atspi/accessible/4"), true},
        {"well-known name", wireReference("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"), true},
        {"in a variant", wireOf(WireKind::Variant, {wireReference(":1.2", "/a")}), true},
        {"path given as text", wireOf(WireKind::Structure, {wireText(":1.2"), wireText("/a")}), false},
        {"three fields", wireOf(WireKind::Structure, {wireText(":1.2"), wireText("/a", WireKind::Path), wireText("x")}), false},
        {"an array", wireOf(WireKind::Array, {wireText(":1.2"), wireText("/a", WireKind::Path)}), false},
        {"empty name", wireReference("", "/a"), false},
        {"one-element name", wireReference("registry", "/a"), false},
        {"name with a space", wireReference(":1. 2", "/a"), false},
        {"relative path", wireReference(":1.2", "a/b"), false},
        {"path with an empty element", wireReference(":1.2", "/a//b"), false},
        {"path ending in a slash", wireReference(":1.2", "/a/"), false},
        {"path with a dash", wireReference(":1.2", "/a-b"), false},
        {"overlong path", wireReference(":1.2", "/" + QString(AtspiAnswers::maximumPathLength, u'a')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AtspiAnswers::reference(c.value).has_value(), c.accepted);
    }
}

TEST(AtspiAnswers, ChildListsAreCutAtTheirMaximumAndRefusedWhole)
{
    QList<AtspiWireValue> many;
    for (qsizetype i = 0; i < AtspiAnswers::maximumChildren + 5; ++i)
        many << wireReference(":1.2", QStringLiteral("/a/%1").arg(i));
    const auto cut = AtspiAnswers::references(wireOf(WireKind::Array, many));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->size(), AtspiAnswers::maximumChildren);
    EXPECT_EQ(cut->back().path, QStringLiteral("/a/%1").arg(AtspiAnswers::maximumChildren - 1));

    EXPECT_FALSE(AtspiAnswers::references(wireOf(WireKind::Array, {wireReference(":1.2", "/a"), wireText("x")})).has_value());
    EXPECT_FALSE(AtspiAnswers::references(wireReference(":1.2", "/a")).has_value());
    EXPECT_EQ(AtspiAnswers::references(wireOf(WireKind::Array, {}))->size(), 0);
}

TEST(AtspiAnswers, RelationTargetsAreTheReferencesOfTheTypeAsked)
{
    const auto relation = [](quint64 type, QList<AtspiWireValue> targets) {
        return wireOf(WireKind::Structure, {wireUnsigned(type), wireOf(WireKind::Array, std::move(targets))});
    };
    const AtspiWireValue set = wireOf(WireKind::Array, {relation(1, {wireReference(":1.2", "/panel")}),
                                                        relation(7, {wireReference(":1.2", "/frame")}),
                                                        relation(1, {wireReference(":1.2", "/other"), wireReference(":1.3", "/far")})});
    struct Case {
        const char* name;
        AtspiWireValue value;
        quint32 type;
        std::optional<QStringList> paths;
    };
    const QList<Case> cases{
        {"controller for", set, 1, QStringList{"/panel", "/other", "/far"}},
        {"embedded by", set, 7, QStringList{"/frame"}},
        {"a type the set lacks", set, 3, QStringList{}},
        {"no relations", wireOf(WireKind::Array, {}), 1, QStringList{}},
        {"a relation of three fields", wireOf(WireKind::Array, {wireOf(WireKind::Structure, {wireUnsigned(1), wireOf(WireKind::Array, {}), wireText("x")})}), 1, std::nullopt},
        {"a target that is no reference", wireOf(WireKind::Array, {relation(1, {wireText("/panel")})}), 1, std::nullopt},
        {"a type given as text", wireOf(WireKind::Array, {wireOf(WireKind::Structure, {wireText("1"), wireOf(WireKind::Array, {})})}), 1, std::nullopt},
        {"not a list", relation(1, {}), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto targets = AtspiAnswers::relationTargets(c.value, c.type);
        ASSERT_EQ(targets.has_value(), c.paths.has_value());
        if (!targets)
            continue;
        QStringList paths;
        for (const AtspiReference& target : *targets)
            paths << target.path;
        EXPECT_EQ(paths, *c.paths);
    }
}

TEST(AtspiAnswers, StatesExtentsAndActions)
{
    EXPECT_EQ(AtspiAnswers::states(wireOf(WireKind::Array, {wireUnsigned(0x1), wireUnsigned(0x2)})), std::optional<quint64>(0x200000001));
    EXPECT_EQ(AtspiAnswers::states(wireOf(WireKind::Array, {wireUnsigned(0x800000)})), std::optional<quint64>(0x800000));
    EXPECT_FALSE(AtspiAnswers::states(wireOf(WireKind::Array, {wireUnsigned(1), wireUnsigned(2), wireUnsigned(3)})));
    EXPECT_FALSE(AtspiAnswers::states(wireOf(WireKind::Array, {wireSigned(1)})));
    EXPECT_FALSE(AtspiAnswers::states(wireOf(WireKind::Array, {wireUnsigned(quint64(1) << 32)})));
    EXPECT_FALSE(AtspiAnswers::states(wireOf(WireKind::Array, {})));

    const auto rect = [](qint64 x, qint64 y, qint64 w, qint64 h) {
        return wireOf(WireKind::Structure, {wireSigned(x), wireSigned(y), wireSigned(w), wireSigned(h)});
    };
    EXPECT_EQ(AtspiAnswers::extents(rect(21, 29, 37, 30)), std::optional(QRect(21, 29, 37, 30)));
    EXPECT_EQ(AtspiAnswers::extents(rect(-100, -5, 0, 0)), std::optional(QRect(-100, -5, 0, 0)));
    EXPECT_FALSE(AtspiAnswers::extents(rect(0, 0, -1, 10)));
    EXPECT_FALSE(AtspiAnswers::extents(rect(2147483000, 0, 1000, 10))); // the right edge leaves 32 bits
    EXPECT_FALSE(AtspiAnswers::extents(rect(0, 0, qint64(1) << 40, 10)));
    EXPECT_FALSE(AtspiAnswers::extents(wireOf(WireKind::Structure, {wireSigned(0), wireSigned(0), wireSigned(1)})));

    const auto action = [](const QString& name) { return wireOf(WireKind::Structure, {wireText(name), wireText("d"), wireText("")}); };
    const auto actions = AtspiAnswers::actions(wireOf(WireKind::Array, {action("Click"), action("activate")}));
    ASSERT_TRUE(actions.has_value());
    ASSERT_EQ(actions->size(), 2);
    EXPECT_EQ(actions->front().name, QStringLiteral("Click"));
    EXPECT_FALSE(AtspiAnswers::actions(wireOf(WireKind::Array, {wireOf(WireKind::Structure, {wireText("a"), wireSigned(1), wireText("")})})));
    QList<AtspiWireValue> manyActions(AtspiAnswers::maximumActions + 3, action("press"));
    EXPECT_EQ(AtspiAnswers::actions(wireOf(WireKind::Array, manyActions))->size(), AtspiAnswers::maximumActions);
}

TEST(AtspiAnswers, EventsNeedTheirFourLeadingArguments)
{
    const QString object = QStringLiteral("org.a11y.atspi.Event.Object");
    const AtspiWireValue child = wireOf(WireKind::Variant, {wireReference(":1.2", "/org/a11y/atspi/accessible/19")});
    const AtspiWireValue noChild = wireOf(WireKind::Variant, {wireSigned(0)});
    const AtspiWireValue properties = wireOf(WireKind::Map, {});
    const auto added = AtspiAnswers::event(object, "ChildrenChanged", {wireText("add"), wireSigned(4), wireSigned(0), child, properties});
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->interface, QStringLiteral("Object"));
    EXPECT_EQ(added->detail, QStringLiteral("add"));
    EXPECT_EQ(added->detail1, 4);
    ASSERT_TRUE(added->subject.has_value());
    EXPECT_EQ(added->subject->path, QStringLiteral("/org/a11y/atspi/accessible/19"));
    EXPECT_FALSE(added->text.has_value());
    const auto state = AtspiAnswers::event(object, "StateChanged", {wireText("selected"), wireSigned(1), wireSigned(0), noChild});
    ASSERT_TRUE(state.has_value());
    EXPECT_FALSE(state->subject.has_value());
    EXPECT_FALSE(state->text.has_value());
    // A new name comes as the event's text value.
    const AtspiWireValue name = wireOf(WireKind::Variant, {wireText("Inbox - Memory usage - 22.9 MB")});
    const auto renamed = AtspiAnswers::event(object, "PropertyChange", {wireText("accessible-name"), wireSigned(0), wireSigned(0), name});
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->text, std::optional<QString>(QStringLiteral("Inbox - Memory usage - 22.9 MB")));
    EXPECT_FALSE(renamed->subject.has_value());

    EXPECT_FALSE(AtspiAnswers::event("org.example.Other", "StateChanged", {wireText("x"), wireSigned(1), wireSigned(0), noChild}));
    EXPECT_FALSE(AtspiAnswers::event(object, "StateChanged", {wireText("x"), wireSigned(1), wireSigned(0)}));
    EXPECT_FALSE(AtspiAnswers::event(object, "StateChanged", {wireText("x"), wireUnsigned(1), wireSigned(0), noChild}));
    EXPECT_FALSE(AtspiAnswers::event(object, "StateChanged", {wireText("x"), wireSigned(qint64(1) << 33), wireSigned(0), noChild}));
    EXPECT_FALSE(AtspiAnswers::event(object, "StateChanged", {wireText("x"), wireSigned(1), wireSigned(0), wireSigned(0)}));
}

TEST(AtspiAnswers, ReadsQtDBusValuesWithinTheirDepth)
{
    const auto path = AtspiAnswers::read(QVariant::fromValue(QDBusObjectPath("/org/a11y/atspi/accessible/root")));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->kind, WireKind::Path);
    const auto list = AtspiAnswers::read(QVariant(QStringList{"a", "b"}));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->items.size(), 2);
    EXPECT_EQ(AtspiAnswers::text(*AtspiAnswers::read(QVariant::fromValue(QDBusVariant(QStringLiteral("Notebook"))))),
              std::optional<QString>(QStringLiteral("Notebook")));
    // Variants in variants deeper than the reader goes are refused, not followed.
    QVariant nested(QStringLiteral("deep"));
    for (int i = 0; i <= AtspiAnswers::maximumDepth + 1; ++i)
        nested = QVariant::fromValue(QDBusVariant(nested));
    EXPECT_FALSE(AtspiAnswers::read(nested).has_value());
    EXPECT_FALSE(AtspiAnswers::read(QVariant::fromValue(QRect())).has_value());
}

TEST(AtspiAnswers, NumbersAreFiniteRealsOrIntegers)
{
    const auto real = [](double number) {
        AtspiWireValue value;
        value.kind = WireKind::Real;
        value.real = number;
        return value;
    };
    struct Case {
        AtspiWireValue value;
        std::optional<double> number;
    };
    const QList<Case> cases{
        {real(42.5), 42.5},
        {wireOf(WireKind::Variant, {real(0.25)}), 0.25},
        {wireSigned(-3), -3.0},
        {wireUnsigned(7), 7.0},
        {real(std::numeric_limits<double>::infinity()), std::nullopt},
        {real(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {wireText("12"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtspiAnswers::number(c.value), c.number);
}

TEST(AtspiAnswers, TextsAreCutToTheirCountAndTheMaximum)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    struct Case {
        QString text;
        qint64 count;
        qsizetype maximum;
        std::optional<QString> result;
    };
    const QList<Case> cases{
        {"address", 7, 100, QString("address")},
        {"address", 3, 100, QString("add")},          // an application that answered more than asked
        {"address", 7, 4, QString("addr")},
        {"ab" + pair, 4, 3, QString("ab")},           // never half of a surrogate pair
        {"", 0, 10, QString("")},
        {"address", -1, 10, std::nullopt},
        {"address", 7, -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AtspiAnswers::boundedText(wireText(c.text), c.count, c.maximum), c.result) << qPrintable(c.text);
    EXPECT_FALSE(AtspiAnswers::boundedText(wireSigned(3), 3, 10).has_value());
}

TEST(AtspiAccessibilityNames, RolesActionsAndNotificationsSpeakTheInterfacesNames)
{
    using A = AtspiAccessibility;
    EXPECT_EQ(A::axRole(A::RolePageTabList).first, QStringLiteral("AXTabGroup"));
    EXPECT_EQ(A::axRole(A::RolePageTab), (std::pair<QString, QString>{"AXRadioButton", "AXTabButton"}));
    EXPECT_EQ(A::axRole(A::RoleFrame), (std::pair<QString, QString>{"AXWindow", "AXStandardWindow"}));
    EXPECT_EQ(A::axRole(A::RoleDialog).second, QStringLiteral("AXDialog"));
    EXPECT_EQ(A::axRole(A::RoleMenuItem).first, QStringLiteral("AXMenuItem"));
    EXPECT_EQ(A::axRole(A::RoleMenu).first, QStringLiteral("AXMenuBarItem"));
    EXPECT_EQ(A::axRole(A::RoleDocumentWeb).first, ax::kWebArea);
    EXPECT_EQ(A::axRole(9999).first, QStringLiteral("AXUnknown"));

    for (const char* name : {"click", "Click", "press", "activate", "switch", " jump "})
        EXPECT_EQ(A::axAction(name), ax::kPress) << name;
    EXPECT_EQ(A::axAction("showmenu"), QStringLiteral("AXShowMenu"));
    EXPECT_TRUE(A::axAction("expand or contract").isEmpty());

    struct Case {
        const char* interface;
        const char* member;
        const char* detail;
        int detail1;
        QStringList notifications;
    };
    const QList<Case> cases{
        {"Object", "ChildrenChanged", "add", 0, {ax::kCreated}},
        {"Object", "ChildrenChanged", "remove", 0, {ax::kUIElementDestroyed}},
        {"Object", "PropertyChange", "accessible-name", 0, {ax::kTitleChanged}},
        {"Object", "PropertyChange", "accessible-parent", 0, {}},
        {"Object", "StateChanged", "checked", 1, {ax::kValueChanged}},
        {"Object", "StateChanged", "focused", 0, {}},
        {"Object", "StateChanged", "defunct", 1, {ax::kUIElementDestroyed}},
        {"Object", "StateChanged", "iconified", 0, {ax::kWindowDeminiaturized}},
        {"Window", "Create", "", 0, {ax::kWindowCreated}},
        {"Window", "Destroy", "", 0, {ax::kUIElementDestroyed}},
        {"Window", "Activate", "", 0, {ax::kFocusedWindowChanged, ax::kMainWindowChanged}},
        {"Document", "LoadComplete", "", 0, {ax::kLoadComplete}},
        {"Document", "Reload", "", 0, {}},
        {"Mouse", "Abs", "", 0, {}},
    };
    for (const Case& c : cases) {
        AtspiEvent event;
        event.interface = c.interface;
        event.member = c.member;
        event.detail = c.detail;
        event.detail1 = c.detail1;
        EXPECT_EQ(A::axNotifications(event), c.notifications) << c.member << " " << c.detail;
    }
}

} // namespace
