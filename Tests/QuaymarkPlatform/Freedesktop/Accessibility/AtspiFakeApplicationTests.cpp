// The AT-SPI backend against an application whose tree the test writes: the action names,
// interfaces, values and extents real toolkits differ in.

#include "Freedesktop/Accessibility/AtspiAccessibility.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Support/PrivateAtspiSession.hpp"
#include "Support/X11TestServer.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <deque>

using namespace quaymark::platform;
using quaymark::testing::PrivateAtspiSession;
using quaymark::testing::PrivateXServer;
using quaymark::testing::processEventsUntil;

namespace {

using R = AtspiAccessibility::Role;
constexpr int kFakeShowing = AtspiAccessibility::StateShowing;

QJsonObject fakeNode(const QString& id, int role, const QString& name, QJsonArray extents = {}, bool showing = true)
{
    QJsonObject result{{"id", id}, {"role", role}, {"name", name}};
    result.insert("states", showing ? QJsonArray{kFakeShowing, int(AtspiAccessibility::StateVisible)} : QJsonArray{});
    if (!extents.isEmpty())
        result.insert("extents", extents);
    return result;
}

QJsonObject fakeWith(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

QJsonArray fakeActions(const QStringList& names)
{
    QJsonArray list;
    for (const QString& name : names)
        list.append(QJsonArray{name, QString(), QString()});
    return list;
}

// The window's tree: tab lists with and without a selection, buttons with unnamed actions, text
// fields, ranges, and an overlay that is not showing above a panel that is.
QByteArray fakeTree()
{
    const QJsonArray strip{0, 0, 400, 30};
    QJsonArray children;
    children.append(fakeWith(fakeNode("tabs", R::RolePageTabList, "Tabs", strip), "children",
                         QJsonArray{fakeWith(fakeNode("tab1", R::RolePageTab, "One"), "actions", fakeActions({""})),
                                    fakeWith(fakeNode("tab2", R::RolePageTab, "Two"), "actions", fakeActions({";;"}))}));
    children.append(fakeWith(fakeWith(fakeNode("seltabs", R::RolePageTabList, "Selectable", strip), "selection", true), "children",
                         QJsonArray{fakeWith(fakeNode("tab3", R::RolePageTab, "Three"), "actions", fakeActions({"switch"})),
                                    fakeWith(fakeNode("tab4", R::RolePageTab, "Four"), "actions", fakeActions({"switch"}))}));
    children.append(fakeWith(fakeNode("reload", R::RolePushButton, "Reload"), "actions", fakeActions({"", "showmenu"})));
    children.append(fakeWith(fakeNode("menu", R::RolePushButton, "Menu"), "actions", fakeActions({"showmenu"})));
    children.append(fakeWith(fakeNode("address", R::RoleEntry, "Address"), "text", "https://example.test/page?q=1"));
    children.append(fakeWith(fakeNode("long", R::RoleText, "Long"), "text", QString(20000, QLatin1Char('x'))));
    children.append(fakeWith(fakeNode("password", R::RolePasswordText, "Password"), "text", "secret"));
    children.append(fakeWith(fakeNode("slider", R::RoleSlider, "Volume"), "value", QJsonArray{0, 100, 42.5}));
    children.append(fakeWith(fakeNode("spin", R::RoleSpinButton, "Copies"), "value", QJsonArray{1, 10, 3}));
    children.append(fakeWith(fakeNode("progress", R::RoleProgressBar, "Loading"), "value", QJsonArray{0, 1, 0.25}));
    children.append(fakeWith(fakeNode("scroll", R::RoleScrollBar, "Scroll"), "value", QJsonArray{0, 500, 120}));
    // Web documents as Firefox (DocURL) and Chromium (URI) name their page, and two that name none.
    children.append(fakeWith(fakeNode("gecko", R::RoleDocumentWeb, "Gecko Page"), "document",
                             QJsonObject{{"DocURL", "http://127.0.0.1:8080/gecko"}, {"MimeType", "text/html"}}));
    children.append(fakeWith(fakeNode("blink", R::RoleDocumentWeb, "Blink Page"), "document",
                             QJsonObject{{"URI", "https://example.test/blink?a=1"}, {"DocURL", ""}}));
    children.append(fakeWith(fakeNode("relative", R::RoleDocumentWeb, "No Scheme"), "document", QJsonObject{{"URI", "just words"}}));
    children.append(fakeWith(fakeNode("huge", R::RoleDocumentWeb, "Huge"), "document",
                             QJsonObject{{"DocURL", "https://example.test/" + QString(9000, QLatin1Char('a'))}}));
    children.append(fakeNode("plain", R::RoleDocumentWeb, "Without Document"));
    // A browser's tabs as Firefox relates them to the panels that show their pages: a page below
    // its panel's frame, one hidden (a background tab), one too deep, and a tab of no relation.
    const auto page = [](const QString& id, const QString& address, bool showing) {
        return fakeWith(fakeNode(id, R::RoleDocumentWeb, "Alike", {}, showing), "document", QJsonObject{{"DocURL", address}});
    };
    const auto panel = [](const QString& id, const QJsonObject& inside, bool showing) {
        return fakeWith(fakeNode(id, R::RoleScrollPane, QString(), {}, showing), "children",
                        QJsonArray{fakeWith(fakeNode(id + "frame", R::RoleFiller, QString(), {}, showing), "children", QJsonArray{inside})});
    };
    QJsonObject buried = page("buried", "http://127.0.0.1:8080/buried", false);
    for (int level = 0; level < 3; ++level)
        buried = fakeWith(fakeNode(QString("wrap%1").arg(level), R::RolePanel, QString(), {}, false), "children", QJsonArray{buried});
    children.append(fakeWith(fakeNode("browsertabs", R::RolePageTabList, "Browser tabs"), "children",
                             QJsonArray{fakeWith(fakeNode("shown", R::RolePageTab, "Alike"), "controls", QJsonArray{"shownpanel"}),
                                        fakeWith(fakeNode("behind", R::RolePageTab, "Alike"), "controls", QJsonArray{"behindpanel"}),
                                        fakeWith(fakeNode("buriedtab", R::RolePageTab, "Alike"), "controls", QJsonArray{"buriedpanel"}),
                                        fakeNode("unrelated", R::RolePageTab, "Alike"),
                                        fakeNode("late", R::RolePageTab, "Late")}));
    children.append(panel("shownpanel", page("shownpage", "http://127.0.0.1:8080/shown", true), true));
    children.append(panel("behindpanel", page("behindpage", "http://127.0.0.1:8080/behind", false), false));
    children.append(panel("buriedpanel", buried, false));
    children.append(panel("latepanel", page("latepage", "http://127.0.0.1:8080/late", false), false));
    children.append(fakeNode("overlay", R::RolePanel, "Overlay", {300, 300, 100, 100}, false));
    children.append(fakeWith(fakeNode("panel", R::RolePanel, "Panel", {300, 300, 100, 100}), "children",
                         QJsonArray{fakeNode("deep", R::RolePushButton, "Deep", {320, 320, 20, 20})}));
    // Nested panels deeper than a hit test goes, all under one point.
    QJsonObject chain = fakeNode("level40", R::RolePanel, "level 40", {0, 200, 50, 50});
    for (int level = 39; level >= 1; --level)
        chain = fakeWith(fakeNode(QString("level%1").arg(level), R::RolePanel, QString("level %1").arg(level), {0, 200, 50, 50}), "children",
                     QJsonArray{chain});
    children.append(chain);
    const QJsonObject window = fakeWith(fakeNode("window", R::RoleFrame, "Fake Window", {0, 0, 800, 600}), "children", children);
    const QJsonObject root = fakeWith(fakeNode("root", R::RoleApplication, "Fake"), "children", QJsonArray{window});
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

class AtspiFakeApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server.display().isEmpty())
            GTEST_SKIP() << "no Xvfb";
        session = std::make_unique<PrivateAtspiSession>(server.display());
        if (!session->isUp())
            GTEST_SKIP() << session->skipReason().toStdString();
        pid = session->startFakeApplication(fakeTree());
        ASSERT_NE(pid, 0) << "the fake application did not start (python3-gi)";
        AtspiAccessibility::Options options;
        // Calls are made on the test's main thread; a busy machine answers slowly.
        options.callTimeout = std::chrono::milliseconds(10000);
        options.mainThreadTimeout = options.callTimeout;
        options.pixelsPerPoint = 2.0;
        backend = std::make_unique<AtspiAccessibility>(session->sessionBus(), options);
        backend->start();
        ASSERT_TRUE(processEventsUntil([&] { return backend->knowsApplication(pid); }, 60000)) << "the application never joined";
        application = backend->applicationElement(pid);
    }

    QString text(const AccessibilityElement& element, const QString& attribute) const
    {
        const auto value = backend->copyAttribute(element, attribute);
        return value ? value->toString().value_or(QString()) : QString();
    }
    AccessibilityElement find(const QString& identifier) const
    {
        std::deque<AccessibilityElement> queue{application};
        for (int seen = 0; !queue.empty() && seen < 400; ++seen) {
            const AccessibilityElement current = queue.front();
            queue.pop_front();
            if (text(current, ax::kIdentifier) == identifier)
                return current;
            const auto children = backend->copyAttribute(current, ax::kChildren);
            for (const AccessibilityElement& child : children ? children->toElements().value_or(QList<AccessibilityElement>{})
                                                              : QList<AccessibilityElement>{})
                queue.push_back(child);
        }
        ADD_FAILURE() << "no element " << qPrintable(identifier);
        return {};
    }

    PrivateXServer server;
    std::unique_ptr<PrivateAtspiSession> session;
    std::unique_ptr<AtspiAccessibility> backend;
    qint32 pid = 0;
    AccessibilityElement application;
};

TEST(AtspiPressAction, IsTheFirstPressOrTheFirstUnnamedAction)
{
    struct Case {
        QStringList names;
        std::optional<qsizetype> index;
    };
    const QList<Case> cases{
        {{"click"}, 0},           {{"showmenu", "Press"}, 1}, {{""}, 0},      {{";;"}, 0},         {{" ; ; "}, 0},
        {{"", "showmenu"}, 0},    {{"showmenu"}, std::nullopt}, {{}, std::nullopt}, {{"showmenu", ""}, std::nullopt},
        {{"expand or contract"}, std::nullopt},
    };
    for (const Case& c : cases) {
        QList<AtspiAction> list;
        for (const QString& name : c.names)
            list.append({name, QString()});
        EXPECT_EQ(AtspiAccessibility::pressActionIndex(list), c.index) << qPrintable(c.names.join('|'));
    }
}

TEST_F(AtspiFakeApplicationTest, APressRunsAnUnnamedFirstAction)
{
    struct Case {
        const char* element;
        QString action;
        std::optional<AccessibilityError> error;
        const char* line; // what the application was asked to do
    };
    for (const Case& c : {Case{"reload", ax::kPress, std::nullopt, "action reload 0"},
                          Case{"reload", QStringLiteral("AXShowMenu"), std::nullopt, "action reload 1"},
                          Case{"menu", ax::kPress, AccessibilityError::ActionUnsupported, nullptr},
                          Case{"menu", QStringLiteral("AXShowMenu"), std::nullopt, "action menu 0"}}) {
        SCOPED_TRACE(std::string(c.element) + " " + c.action.toStdString());
        const AccessibilityElement element = find(c.element);
        const auto done = backend->performAction(element, c.action);
        if (c.error) {
            ASSERT_FALSE(done.has_value());
            EXPECT_EQ(done.error(), *c.error);
        } else {
            ASSERT_TRUE(done.has_value()) << qPrintable(toString(done.error()));
        }
        if (c.line) {
            EXPECT_TRUE(session->waitForFakeLine(c.line));
        }
    }
    EXPECT_EQ(backend->actionNames(find("reload")).value_or(QStringList{}), (QStringList{ax::kPress, "AXShowMenu"}));
    EXPECT_EQ(backend->actionNames(find("menu")).value_or(QStringList{}), QStringList{"AXShowMenu"});
    // The refused press ran nothing (the lines come in order).
    ASSERT_TRUE(backend->performAction(find("reload"), ax::kPress).has_value());
    ASSERT_TRUE(session->waitForFakeLine("action reload 0"));
    EXPECT_TRUE(session->takeFakeLines("action menu").isEmpty());
}

TEST_F(AtspiFakeApplicationTest, TabsAreSelectedThroughTheirListElseTheirOwnAction)
{
    struct Case {
        const char* tab;
        bool bySelectedAttribute;
        const char* line;
    };
    for (const Case& c : {Case{"tab1", false, "action tab1 0"}, Case{"tab2", false, "action tab2 0"},
                          Case{"tab2", true, "action tab2 0"}, Case{"tab4", false, "select seltabs 1"},
                          Case{"tab3", true, "select seltabs 0"}}) {
        SCOPED_TRACE(c.tab);
        const AccessibilityElement tab = find(c.tab);
        EXPECT_TRUE(backend->actionNames(tab).value_or(QStringList{}).contains(ax::kPress));
        const auto done = c.bySelectedAttribute ? backend->setAttribute(tab, ax::kSelected, AccessibilityValue(true))
                                                : backend->performAction(tab, ax::kPress);
        ASSERT_TRUE(done.has_value()) << qPrintable(toString(done.error()));
        EXPECT_TRUE(session->waitForFakeLine(c.line));
    }
    // Where the list selects, the tabs' own actions are never run.
    ASSERT_TRUE(backend->performAction(find("tab1"), ax::kPress).has_value());
    ASSERT_TRUE(session->waitForFakeLine("action tab1 0"));
    EXPECT_TRUE(session->takeFakeLines("action tab3").isEmpty());
    EXPECT_TRUE(session->takeFakeLines("action tab4").isEmpty());
}

TEST_F(AtspiFakeApplicationTest, TextFieldsGiveTheirTextBoundedAndPasswordsNothing)
{
    EXPECT_EQ(text(find("address"), ax::kValue), QStringLiteral("https://example.test/page?q=1"));
    const auto longValue = backend->copyAttribute(find("long"), ax::kValue);
    ASSERT_TRUE(longValue.has_value());
    EXPECT_EQ(longValue->toString().value_or(QString()).size(), AtspiAccessibility::maximumTextValueLength);
    // Only as much as is kept was asked for.
    EXPECT_TRUE(session->waitForFakeLine("text long 0 16384"));

    const AccessibilityElement password = find("password");
    const auto secret = backend->copyAttribute(password, ax::kValue);
    ASSERT_FALSE(secret.has_value());
    EXPECT_EQ(secret.error(), AccessibilityError::NoValue);
    // Neither its size nor its text was asked: the application's lines are in order, so all
    // before this press are in once it is.
    ASSERT_TRUE(backend->performAction(find("reload"), ax::kPress).has_value());
    ASSERT_TRUE(session->waitForFakeLine("action reload 0"));
    EXPECT_TRUE(session->takeFakeLines("text long").isEmpty());
    EXPECT_TRUE(session->takeFakeLines("count password").isEmpty());
    EXPECT_TRUE(session->takeFakeLines("text password").isEmpty());
}

TEST_F(AtspiFakeApplicationTest, AWebDocumentGivesThePageAddressItNames)
{
    struct Case {
        const char* id;
        std::optional<QString> address;
    };
    const QList<Case> cases{
        {"gecko", QStringLiteral("http://127.0.0.1:8080/gecko")},
        {"blink", QStringLiteral("https://example.test/blink?a=1")},
        {"relative", std::nullopt},
        {"huge", std::nullopt}, // longer than an address is read
        {"plain", std::nullopt},
    };
    for (const Case& c : cases) {
        const AccessibilityElement document = find(QString::fromLatin1(c.id));
        EXPECT_EQ(text(document, ax::kRole), ax::kWebArea) << c.id;
        const auto value = backend->copyAttribute(document, ax::kURL);
        const auto url = value ? value->toUrl() : std::nullopt;
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.address) << c.id;
        if (!c.address) {
            EXPECT_FALSE(value.has_value()) << c.id;
        }
    }
}

TEST_F(AtspiFakeApplicationTest, ABrowserTabLinksThePageOfThePanelItControls)
{
    struct Case {
        const char* tab;
        QStringList pages;
        std::optional<QString> address;
        bool hidden;
    };
    const QList<Case> cases{
        {"shown", {"shownpage"}, QStringLiteral("http://127.0.0.1:8080/shown"), false},
        {"behind", {"behindpage"}, QStringLiteral("http://127.0.0.1:8080/behind"), true},
        {"buriedtab", {}, std::nullopt, false}, // deeper than the search goes
        {"unrelated", {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        const AccessibilityElement tab = find(QString::fromLatin1(c.tab));
        for (int read = 0; read < 2; ++read) {
            const auto linked = backend->copyAttribute(tab, ax::kLinkedUIElements);
            ASSERT_TRUE(linked.has_value()) << qPrintable(toString(linked.error()));
            const QList<AccessibilityElement> pages = linked->toElements().value_or(QList<AccessibilityElement>{});
            QStringList names;
            for (const AccessibilityElement& page : pages)
                names << text(page, ax::kIdentifier);
            EXPECT_EQ(names, c.pages);
            if (pages.isEmpty())
                continue;
            const auto url = backend->copyAttribute(pages.front(), ax::kURL);
            EXPECT_EQ(url && url->toUrl() ? std::optional(url->toUrl()->toString()) : std::nullopt, c.address);
            const auto hidden = backend->copyAttribute(pages.front(), ax::kHidden);
            EXPECT_EQ(hidden ? hidden->toBool() : std::nullopt, std::optional(c.hidden));
        }
    }
    // A tab's relations are asked once: what it controls stays for the tab's life.
    ASSERT_TRUE(backend->performAction(find("reload"), ax::kPress).has_value());
    ASSERT_TRUE(session->waitForFakeLine("action reload 0"));
    EXPECT_EQ(session->takeFakeLines("relations shown").size(), 1);
    EXPECT_EQ(session->takeFakeLines("relations unrelated").size(), 1);
    // Other elements have no linked ones.
    EXPECT_FALSE(backend->copyAttribute(find("shownpanel"), ax::kLinkedUIElements).has_value());
}

// A tab just made may name no panel yet: it is asked again once the tree tells of a change, and
// a tab that never names one is asked no more after a few changes.
TEST_F(AtspiFakeApplicationTest, ATabThatNamesItsPanelLateLinksItsPageOnceTheTreeTellsOfAChange)
{
    const auto linkedPages = [&](const char* tab) {
        QStringList names;
        const auto linked = backend->copyAttribute(find(QString::fromLatin1(tab)), ax::kLinkedUIElements);
        for (const AccessibilityElement& page : linked ? linked->toElements().value_or(QList<AccessibilityElement>{})
                                                       : QList<AccessibilityElement>{})
            names << text(page, ax::kIdentifier);
        return names;
    };
    // The fake application's lines come in the order it answered: a press answered last brings
    // every line before it.
    const auto asked = [&](const QByteArray& prefix) -> qsizetype {
        if (!backend->performAction(find("reload"), ax::kPress).has_value() || !session->waitForFakeLine("action reload 0"))
            return -1;
        return session->takeFakeLines(prefix).size();
    };
    const auto tellOfAChange = [&](const QByteArray& command, const QByteArray& answer) {
        const quint64 heard = backend->eventsHeard();
        session->sendFake(command);
        return session->waitForFakeLine(answer) && processEventsUntil([&] { return backend->eventsHeard() > heard; }, 60000);
    };
    EXPECT_EQ(linkedPages("late"), QStringList{});
    EXPECT_EQ(linkedPages("late"), QStringList{});
    EXPECT_EQ(asked("relations late"), 1) << "asked again with nothing changed";

    ASSERT_TRUE(tellOfAChange("control late latepanel", "controlled late"));
    EXPECT_EQ(linkedPages("late"), QStringList{"latepage"});
    ASSERT_TRUE(tellOfAChange("event", "event sent"));
    EXPECT_EQ(linkedPages("late"), QStringList{"latepage"});
    EXPECT_EQ(asked("relations late"), 1) << "a panel named is asked once";

    for (int change = 0; change < AtspiAccessibility::emptyControlledAnswersKept + 3; ++change) {
        ASSERT_TRUE(tellOfAChange("event", "event sent"));
        EXPECT_EQ(linkedPages("unrelated"), QStringList{});
    }
    EXPECT_EQ(asked("relations unrelated"), AtspiAccessibility::emptyControlledAnswersKept);
}

TEST_F(AtspiFakeApplicationTest, RangesGiveValueMinimumAndMaximum)
{
    struct Case {
        const char* element;
        double value, minimum, maximum;
    };
    for (const Case& c : {Case{"slider", 42.5, 0, 100}, Case{"spin", 3, 1, 10}, Case{"progress", 0.25, 0, 1},
                          Case{"scroll", 120, 0, 500}}) {
        SCOPED_TRACE(c.element);
        const AccessibilityElement element = find(c.element);
        EXPECT_EQ(backend->copyAttribute(element, ax::kValue).value_or(AccessibilityValue()).toNumber(), std::optional(c.value));
        EXPECT_EQ(backend->copyAttribute(element, "AXMinValue").value_or(AccessibilityValue()).toNumber(), std::optional(c.minimum));
        EXPECT_EQ(backend->copyAttribute(element, "AXMaxValue").value_or(AccessibilityValue()).toNumber(), std::optional(c.maximum));
    }
    // A push button has no range.
    EXPECT_EQ(backend->copyAttribute(find("menu"), "AXMinValue").error(), AccessibilityError::AttributeUnsupported);
}

TEST_F(AtspiFakeApplicationTest, HitTestingFindsTheDeepestShowingElementWithinItsSteps)
{
    struct Case {
        QPointF point; // points; the backend's scale is 2 pixels per point
        std::optional<QString> found;
    };
    const QList<Case> cases{
        {{165, 165}, QString("Deep")},       // through the showing panel, past the overlay that is not showing
        {{155, 155}, QString("Panel")},      // inside the panel, beside its button
        {{300, 250}, QString("Fake Window")}, // nothing inside the window there
        {{10, 110}, QString("level 32")},    // the chain is cut at the step bound
        {{500, 500}, std::nullopt},          // outside every window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.point.x()).arg(c.point.y()).toStdString());
        const auto hit = backend->elementAtPosition(application, c.point);
        if (!c.found) {
            ASSERT_FALSE(hit.has_value());
            EXPECT_EQ(hit.error(), AccessibilityError::NoValue);
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << qPrintable(toString(hit.error()));
        EXPECT_EQ(text(*hit, ax::kTitle), *c.found);
    }
}

} // namespace
