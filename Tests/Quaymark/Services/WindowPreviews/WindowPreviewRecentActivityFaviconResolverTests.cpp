#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityExtraction.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace favicon_resolver_tests {

using Kind = WindowPreviewRecentActivityKind;

BrowserTabPreviewTarget tab(const char* id, const QString& title, bool isPrivate = false)
{
    BrowserTabPreviewTarget target;
    target.id = QString::fromUtf8(id);
    target.title = title;
    target.url = QStringLiteral("https://example.com/") + target.id;
    target.isPrivate = isPrivate;
    target.bundleIdentifier = QStringLiteral("com.google.Chrome");
    return target;
}

WindowPreviewRecentActivityItem recent(const QString& title, Kind kind = Kind::recentVisit)
{
    return {QStringLiteral("browser:") + rawValue(kind) + QStringLiteral(":5.3"), title, kind, {5, 3}, std::nullopt};
}

std::optional<QString> matchedTab(const WindowPreviewRecentActivityItem& item, const QList<BrowserTabPreviewTarget>& tabs)
{
    const auto result = WindowPreviewRecentActivityFaviconResolver::matches({item}, tabs);
    const auto it = result.constFind(item.id);
    return it == result.cend() ? std::nullopt : std::optional(it->id);
}

struct MatchCase {
    const char* name;
    QString itemTitle;
    QList<BrowserTabPreviewTarget> tabs;
    std::optional<QString> expected;
};

class FaviconMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FaviconMatchTest, MatchesTheOneOpenTabTheTitleStandsFor)
{
    EXPECT_EQ(matchedTab(recent(GetParam().itemTitle), GetParam().tabs), GetParam().expected);
}

// "A long article about ra" has 23 characters; "Hello World" 11; "Hello World!" 12.
INSTANTIATE_TEST_SUITE_P(
    WindowPreviewRecentActivityFaviconResolver, FaviconMatchTest,
    ::testing::Values(
        MatchCase{"Exact", QStringLiteral("GitHub"), {tab("a", QStringLiteral("GitLab")), tab("b", QStringLiteral("GitHub"))},
                  QStringLiteral("b")},
        MatchCase{"CaseAccentsAndSpaces", QStringLiteral("  CAFÉ Menu "), {tab("a", QStringLiteral("cafe menu"))},
                  QStringLiteral("a")},
        MatchCase{"TabStateRemoved", QStringLiteral("Inbox"),
                  {tab("a", QStringLiteral("Inbox - Memory usage - 120 MB"))}, QStringLiteral("a")},
        MatchCase{"ExactAmbiguousWithoutEllipsis", QStringLiteral("Docs"),
                  {tab("a", QStringLiteral("Docs")), tab("b", QStringLiteral("docs"))}, std::nullopt},
        MatchCase{"NoTabs", QStringLiteral("Docs"), {}, std::nullopt},
        MatchCase{"EllipsisAfterTwentyThree", QStringLiteral("A long article about ra…"),
                  {tab("a", QStringLiteral("A long article about rain in Spain")), tab("b", QStringLiteral("A long article"))},
                  QStringLiteral("a")},
        MatchCase{"ThreeFullStops", QStringLiteral("A long article about ra..."),
                  {tab("a", QStringLiteral("a LONG article about rain in Spain"))}, QStringLiteral("a")},
        MatchCase{"EllipsisPrefixShared", QStringLiteral("A long article about ra…"),
                  {tab("a", QStringLiteral("A long article about rain")), tab("b", QStringLiteral("A long article about rats"))},
                  std::nullopt},
        MatchCase{"ElevenCharactersAreTooFew", QStringLiteral("Hello World…"),
                  {tab("a", QStringLiteral("Hello World Tour"))}, std::nullopt},
        MatchCase{"TwelveCharactersAreEnough", QStringLiteral("Hello World!…"),
                  {tab("a", QStringLiteral("Hello World! Tour"))}, QStringLiteral("a")},
        MatchCase{"TwelveIdeographs", QStringLiteral("人工智能的发展历史与未来…"),
                  {tab("a", QStringLiteral("人工智能的发展历史与未来展望"))}, QStringLiteral("a")},
        // Characters, not code units: eleven letters, two of them with a combining accent.
        MatchCase{"ElevenCharactersInThirteenCodeUnits", QStringLiteral("Re\u0301sume\u0301 tips…"),
                  {tab("a", QStringLiteral("Résumé tips and tricks"))}, std::nullopt},
        MatchCase{"DecomposedAccentsMatchComposedOnes", QStringLiteral("Re\u0301sume\u0301 tips for 2026…"),
                  {tab("a", QStringLiteral("R\u00e9sum\u00e9 tips for 2026 graduates"))}, QStringLiteral("a")},
        // The ellipsis is looked for in the item's title only.
        MatchCase{"EllipsisOnTheTabSide", QStringLiteral("A long article about rain in Spain"),
                  {tab("a", QStringLiteral("A long article about ra…"))}, std::nullopt},
        // An exact match that is ambiguous falls back to the prefix, which is ambiguous too.
        MatchCase{"ExactAmbiguousThenPrefixAmbiguous", QStringLiteral("Release notes for version…"),
                  {tab("a", QStringLiteral("Release notes for version…")), tab("b", QStringLiteral("Release notes for version…"))},
                  std::nullopt},
        MatchCase{"PrivateTabNeverMatches", QStringLiteral("Bank Statement"),
                  {tab("a", QStringLiteral("Bank Statement"), true)}, std::nullopt},
        MatchCase{"PrivateTabDoesNotMakeItAmbiguous", QStringLiteral("Bank Statement"),
                  {tab("a", QStringLiteral("Bank Statement"), true), tab("b", QStringLiteral("Bank Statement"))},
                  QStringLiteral("b")},
        MatchCase{"PrivateTabNeverMatchesByPrefix", QStringLiteral("Quarterly Bank Statem…"),
                  {tab("a", QStringLiteral("Quarterly Bank Statement"), true)}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPreviewRecentActivityFaviconResolver, MatchesEveryItemButFolders)
{
    const QList<BrowserTabPreviewTarget> tabs{tab("a", QStringLiteral("Projects")), tab("b", QStringLiteral("Weather"))};
    WindowPreviewRecentActivityItem visit = recent(QStringLiteral("Weather"));
    WindowPreviewRecentActivityItem closed = recent(QStringLiteral("Projects"), Kind::recentlyClosed);
    WindowPreviewRecentActivityItem folder = recent(QStringLiteral("Projects"), Kind::recentFolder);
    closed.id = QStringLiteral("closed");
    folder.id = QStringLiteral("folder");
    const auto result = WindowPreviewRecentActivityFaviconResolver::matches({visit, closed, folder}, tabs);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.value(visit.id).id, QStringLiteral("b"));
    EXPECT_EQ(result.value(closed.id), tabs[0]);
    EXPECT_FALSE(result.contains(folder.id));
}

TEST(WindowPreviewRecentActivityFaviconResolver, VersionFollowsEveryFaviconRelevantField)
{
    BrowserTabPreviewTarget base = tab("a", QStringLiteral("Title"));
    base.faviconData = QByteArray("icon");
    const QList<BrowserTabPreviewTarget> targets{base, tab("b", QStringLiteral("Other"))};
    const size_t version = WindowPreviewRecentActivityFaviconResolver::version(targets);
    EXPECT_EQ(WindowPreviewRecentActivityFaviconResolver::version(targets), version);

    struct Change {
        const char* name;
        std::function<void(BrowserTabPreviewTarget&)> apply;
    };
    const QList<Change> changes{
        {"Id", [](auto& t) { t.id = QStringLiteral("z"); }},
        {"Title", [](auto& t) { t.title = QStringLiteral("Title 2"); }},
        {"UrlRemoved", [](auto& t) { t.url.reset(); }},
        {"UrlEmptied", [](auto& t) { t.url = QString(); }},
        {"FaviconRemoved", [](auto& t) { t.faviconData.reset(); }},
        {"FaviconEmptied", [](auto& t) { t.faviconData = QByteArray(); }},
        {"FaviconChanged", [](auto& t) { t.faviconData = QByteArray("icon2"); }},
        {"Fallback", [](auto& t) { t.faviconIsFallback = true; }},
        {"Private", [](auto& t) { t.isPrivate = true; }},
    };
    for (const Change& change : changes) {
        QList<BrowserTabPreviewTarget> changed = targets;
        change.apply(changed[0]);
        EXPECT_NE(WindowPreviewRecentActivityFaviconResolver::version(changed), version) << change.name;
    }
    EXPECT_NE(WindowPreviewRecentActivityFaviconResolver::version({targets[1], targets[0]}), version) << "order";
    EXPECT_NE(WindowPreviewRecentActivityFaviconResolver::version({}), version);

    // Fields that have nothing to do with favicons leave it alone.
    QList<BrowserTabPreviewTarget> moved = targets;
    moved[0].windowFrame = QRectF(10, 10, 300, 200);
    moved[0].isActive = true;
    EXPECT_EQ(WindowPreviewRecentActivityFaviconResolver::version(moved), version);
}

} // namespace favicon_resolver_tests

namespace favicon_resolver_tests {

TEST(WindowPreviewRecentActivityFaviconResolver, FlagsItemsThatCarryAPrivateTabTitle)
{
    const QList<BrowserTabPreviewTarget> tabs{tab("p", QStringLiteral("Clinic Appointment Booking"), true),
                                              tab("q", QStringLiteral("Salary Negotiation Tips"), true),
                                              tab("o", QStringLiteral("Weather Forecast"))};
    QList<WindowPreviewRecentActivityItem> items;
    const auto add = [&](const char* id, const QString& title, Kind kind = Kind::recentlyClosed) {
        WindowPreviewRecentActivityItem item = recent(title, kind);
        item.id = QString::fromUtf8(id);
        items << item;
    };
    add("exact", QStringLiteral("clinic appointment booking"));
    add("cut", QStringLiteral("Salary Negotiation…"));
    add("shortCut", QStringLiteral("Salary…"));
    add("ordinary", QStringLiteral("Weather Forecast"));
    add("other", QStringLiteral("Something Else"));
    add("folder", QStringLiteral("Clinic Appointment Booking"), Kind::recentFolder);
    EXPECT_EQ(WindowPreviewRecentActivityFaviconResolver::privateTitleItemIDs(items, tabs),
              (QSet<QString>{QStringLiteral("exact"), QStringLiteral("cut")}));
    // The same items never match a private tab.
    const auto matched = WindowPreviewRecentActivityFaviconResolver::matches(items, tabs);
    EXPECT_EQ(matched.keys(), QList<QString>{QStringLiteral("ordinary")});
}

} // namespace favicon_resolver_tests
