#include "Views/RunningAppsList/NewItemChoice.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"
#include "Views/Panel/List/RunningAppsListHelpers.hpp"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <numbers>

using namespace quaymark;

namespace {

QStringList idList(std::initializer_list<const char*> ids)
{
    QStringList result;
    for (const char* id : ids)
        result.append(QString::fromLatin1(id));
    return result;
}

RunningAppInfo listedApp(const char* id, const char* name, std::optional<QString> bundle)
{
    RunningAppInfo app;
    app.id = QString::fromLatin1(id);
    app.name = QString::fromLatin1(name);
    app.bundleIdentifier = std::move(bundle);
    return app;
}

} // namespace

TEST(BarOrderAfterMove, WorkedExamplesOfSiblingAndGroupMoves)
{
    // p, q and s stand for the items of three applications.
    const QHash<QString, QString> appOf = {{"p1", "p"}, {"p2", "p"}, {"p3", "p"}, {"q1", "q"},
                                           {"q2", "q"}, {"s1", "s"}};
    struct Case {
        const char* name;
        QStringList order;
        const char* dragged;
        const char* target;
        bool paused;
        std::optional<QStringList> expected;
    };
    const QStringList base = idList({"p1", "p2", "q1", "q2", "s1"});
    const Case cases[] = {
        {"p1 onto q2", base, "p1", "q2", false, idList({"q1", "q2", "p1", "p2", "s1"})},
        {"p1 onto q1 (near end)", base, "p1", "q1", false, std::nullopt},
        {"s1 onto q1", base, "s1", "q1", false, idList({"p1", "p2", "s1", "q1", "q2"})},
        {"s1 onto q2 (near end going up)", base, "s1", "q2", false, std::nullopt},
        {"p1 onto p2", base, "p1", "p2", false, idList({"p2", "p1", "q1", "q2", "s1"})},
        {"p1 onto p2 while paused", base, "p1", "p2", true, std::nullopt},
        {"group moves ignore the pause", base, "p1", "q2", true, idList({"q1", "q2", "p1", "p2", "s1"})},
        {"p2 onto p1 moves up before it", base, "p2", "p1", false, idList({"p2", "p1", "q1", "q2", "s1"})},
        {"a drop onto itself keeps the order", base, "q1", "q1", false, base},
        {"every item of the dragged application moves, adjacent or not", idList({"p1", "q1", "q2", "p2", "s1", "p3"}),
         "p1", "q2", false, idList({"q1", "q2", "p1", "p2", "p3", "s1"})},
        {"items without an application stay in the rest", idList({"p1", "x", "q1", "q2"}), "p1", "q2", false,
         idList({"x", "q1", "q2", "p1"})},
        {"dragged item not in the order", base, "p3", "q2", false, std::nullopt},
        {"target not in the order", base, "p1", "p3", false, std::nullopt},
        {"target without an application", idList({"p1", "x"}), "p1", "x", false, std::nullopt},
        {"dragged without an application", idList({"x", "p1"}), "x", "p1", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunningAppsBarOrder::afterMove(c.order, QString::fromLatin1(c.dragged), QString::fromLatin1(c.target),
                                                 appOf, c.paused),
                  c.expected);
    }
}

TEST(VerticalRunningAppVisibilityStore, SplitsAtLineFeedsWithoutEmptyOrTrimmedIDs)
{
    struct Case {
        const char* name;
        const char* text;
        QSet<QString> expected;
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"one id", "bundle:com.a", {"bundle:com.a"}},
        {"empty lines and a final line feed", "\nbundle:a\n\n\nbundle:b\n", {"bundle:a", "bundle:b"}},
        {"pieces are not trimmed", " bundle:a \nbundle:a", {" bundle:a ", "bundle:a"}},
        {"repeated ids count once", "x\nx\nx", {"x"}},
        {"CR LF does not split", "a\r\nb\r\n", {"a\r\nb\r\n"}},
        {"a lone carriage return is kept", "a\rb\nc", {"a\rb", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerticalRunningAppVisibilityStore::appIDs(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(ClosedFilterOptions, RunningApplicationsFirstThenFallbacksWithoutRepeatedKeys)
{
    QImage yellow(2, 2, QImage::Format_ARGB32);
    yellow.fill(Qt::yellow);
    const QPixmap browserIcon = QPixmap::fromImage(yellow);
    QStringList askedNames;
    QStringList askedIcons;
    const auto fallbackName = [&](const QString& b) {
        askedNames.append(b);
        return QStringLiteral("fallback ") + b;
    };
    const auto fallbackIcon = [&](const QString& b) -> std::optional<QPixmap> {
        askedIcons.append(b);
        if (b == QStringLiteral("org.mozilla.firefox"))
            return browserIcon;
        return std::nullopt;
    };
    const QList<RunningAppInfo> apps = {
        listedApp("bundle:com.other", "Other", QStringLiteral("com.other")),
        listedApp("bundle:com.Google.Chrome", "Chrome", QStringLiteral("com.Google.Chrome")),
        listedApp("bundle:com.google.chrome.second", "Chrome Again", QStringLiteral("COM.GOOGLE.CHROME")),
        listedApp("path:/opt/tool", "Tool", std::nullopt),
        listedApp("bundle:empty", "Empty Bundle", QString()),
    };
    const QList<PanelClosedFilterSource> sources = {
        {"b:org.mozilla.firefox", QStringLiteral("org.mozilla.firefox")},
        {"b:com.google.chrome", QStringLiteral("com.google.chrome")},
        {"a:path:/opt/tool", std::nullopt},
        {"b:org.mozilla.firefox", QStringLiteral("ignored.repeat")},
        {"a:bundle:empty", std::nullopt},
        {"a:gone-app", std::nullopt},
    };
    const auto options = RunningAppsListHelpers::closedFilterOptions(sources, apps, fallbackName, fallbackIcon);
    QStringList ids;
    QStringList names;
    for (const auto& option : options) {
        ids.append(option.id);
        names.append(option.name);
    }
    // Running sources in the order of `apps` (the first of two Chrome entries names it), then the
    // rest in the order of their first occurrence.
    EXPECT_EQ(ids, idList({"b:com.google.chrome", "a:path:/opt/tool", "a:bundle:empty", "b:org.mozilla.firefox",
                           "a:gone-app"}));
    EXPECT_EQ(names, (QStringList{"Chrome", "Tool", "Empty Bundle", "fallback org.mozilla.firefox", "fallback a:gone-app"}));
    // A source without a bundle identifier gives the fallbacks its own id.
    EXPECT_EQ(askedNames, idList({"org.mozilla.firefox", "a:gone-app"}));
    EXPECT_EQ(askedIcons, askedNames);
    ASSERT_TRUE(options[3].icon);
    EXPECT_EQ(options[3].icon->cacheKey(), browserIcon.cacheKey());
    EXPECT_FALSE(options[4].icon);

    EXPECT_TRUE(RunningAppsListHelpers::closedFilterOptions({}, apps, fallbackName, fallbackIcon).isEmpty());
}

TEST(ClosedFilterOptions, FilterKeyUsesTheLowerCaseBundleIdentifierOrTheAppID)
{
    struct Case {
        std::optional<QString> bundle;
        const char* appID;
        const char* key;
    };
    const Case cases[] = {
        {QStringLiteral("Com.Google.Chrome"), "bundle:Com.Google.Chrome", "b:com.google.chrome"},
        {QString(), "path:/x", "a:path:/x"},
        {std::nullopt, "pid:42", "a:pid:42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(RunningAppsListHelpers::closedFilterKey(c.bundle, QString::fromLatin1(c.appID)), QString::fromLatin1(c.key));
    }
}

TEST(NewItemFanOffsets, MatchTheTableOfOffsets)
{
    struct Case {
        int count;
        double radius;
        QList<QPointF> offsets;
    };
    const Case cases[] = {
        {-3, 0, {}},
        {0, 0, {}},
        {1, 51.2, {{-36.20, -36.20}}},
        {2, 51.2, {{0, -51.2}, {-51.2, 0}}},
        {3, 51.2, {{0, -51.2}, {-36.20, -36.20}, {-51.2, 0}}},
        {4, 68.75, {{0, -68.75}, {-34.38, -59.54}, {-59.54, -34.38}, {-68.75, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const QList<QPointF> offsets = NewItemChoices::fanOffsets(c.count);
        ASSERT_EQ(offsets.size(), c.offsets.size());
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            EXPECT_NEAR(offsets[i].x(), c.offsets[i].x(), 0.01);
            EXPECT_NEAR(offsets[i].y(), c.offsets[i].y(), 0.01);
        }
        if (c.count >= 1) {
            EXPECT_NEAR(NewItemChoices::fanRadius(c.count), c.radius, 0.01);
        }
    }
    EXPECT_NEAR(NewItemChoices::fanRadius(5), 91.67, 0.01);
}
