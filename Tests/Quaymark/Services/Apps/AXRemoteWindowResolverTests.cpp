#include "Services/Accessibility/AXRemoteWindowResolver.hpp"

#include "Quaymark/Services/FakeRemoteAccessibility.hpp"

#include <gtest/gtest.h>

namespace quaymark::ax_remote_window_resolver_tests {

using fake_remote_accessibility::FakeRemoteAccessibility;

constexpr qint32 kPid = 512;

struct RemoteSearch : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<FakeRemoteAccessibility> ax = std::make_shared<FakeRemoteAccessibility>();
    std::unique_ptr<AXRemoteWindowResolver> resolver;

    void SetUp() override
    {
        ax->clock = &clock;
        ax->addWindow(kPid, 3, 301);
        ax->addWindow(kPid, 40, 340);
        ax->addWindow(kPid, 900, 390);
        resolver = std::make_unique<AXRemoteWindowResolver>(ax, clock);
    }
    QList<quint32> discovered(const QSet<quint32>& candidates, Duration budget = seconds(1))
    {
        QList<quint32> numbers;
        for (const auto& details : resolver->discover(kPid, candidates, budget))
            numbers.append(details.id.value_or(0));
        return numbers;
    }
};

TEST(AccessibilityRemoteTokenTests, BytesNameProcessAndElement)
{
    const QByteArray token = platform::AccessibilityRemoteToken::make(512, 7);
    EXPECT_EQ(token.toHex(' '), QByteArray("00 02 00 00 00 00 00 00 6f 63 6f 63 07 00 00 00 00 00 00 00"));
    EXPECT_EQ(platform::AccessibilityRemoteToken::parse(token), (platform::AccessibilityRemoteToken::Parts{512, 7}));
    const auto wide = platform::AccessibilityRemoteToken::make(-2, 0x0102030405060708ULL);
    EXPECT_EQ(platform::AccessibilityRemoteToken::parse(wide), (platform::AccessibilityRemoteToken::Parts{-2, 0x0102030405060708ULL}));

    QByteArray noMarker = token;
    noMarker[8] = 0;
    QByteArray nonZero = token;
    nonZero[5] = 1;
    for (const QByteArray& bad : {token.left(19), token + QByteArray(1, '\0'), noMarker, nonZero})
        EXPECT_FALSE(platform::AccessibilityRemoteToken::parse(bad).has_value()) << bad.toHex().constData();
}

TEST_F(RemoteSearch, DiscoveryStopsOnceEveryCandidateIsFoundAndResumesFromItsCursor)
{
    EXPECT_EQ(discovered({301, 340}), (QList<quint32>{301, 340}));
    EXPECT_EQ(ax->probed.size(), 41); // 0...40
    EXPECT_EQ(resolver->cursor(kPid), (AXRemoteWindowResolver::DiscoveryCursor{{301, 340}, 41}));

    // The same missing windows (or some of them) go on from 41.
    ax->probed.clear();
    EXPECT_EQ(discovered({340}), QList<quint32>{});
    EXPECT_EQ(ax->probed.value(0), 41U);
    EXPECT_EQ(resolver->cursor(kPid)->candidateWindowIDs, (QSet<quint32>{301, 340}));
    EXPECT_EQ(resolver->cursor(kPid)->nextElementID, AXRemoteWindowResolver::elementIDCount);

    // A finished walk starts again at 0.
    ax->probed.clear();
    EXPECT_EQ(discovered({340}), QList<quint32>{340});
    EXPECT_EQ(ax->probed.value(0), 0U);
    EXPECT_EQ(resolver->cursor(kPid), (AXRemoteWindowResolver::DiscoveryCursor{{340}, 41}));

    // A window the recorded set does not hold restarts the walk with the new set.
    ax->probed.clear();
    EXPECT_EQ(discovered({340, 390}), (QList<quint32>{340, 390}));
    EXPECT_EQ(ax->probed.value(0), 0U);
    EXPECT_EQ(resolver->cursor(kPid), (AXRemoteWindowResolver::DiscoveryCursor{{340, 390}, 901}));
}

TEST_F(RemoteSearch, BudgetSpreadsTheWalkOverSearches)
{
    ax->costPerProbe = Duration(10);
    // 100 ms at 10 ms a probe: ten probes, 0...9.
    EXPECT_EQ(discovered({340}, Duration(100)), QList<quint32>{});
    EXPECT_EQ(ax->probed.size(), 10);
    EXPECT_EQ(resolver->cursor(kPid)->nextElementID, 10U);
    ax->probed.clear();
    discovered({340}, Duration(100));
    EXPECT_EQ(ax->probed.value(0), 10U);
    EXPECT_EQ(resolver->cursor(kPid)->nextElementID, 20U);
    // Each probe of the walk sets the short messaging time-out.
    EXPECT_EQ(ax->timeouts.value(3), AXRemoteWindowResolver::probeTimeout);
}

TEST_F(RemoteSearch, NothingIsProbedWithoutBudgetTokensCandidatesOrWhenCancelled)
{
    const struct {
        const char* name;
        bool tokens;
        Duration budget;
        QSet<quint32> candidates;
        bool cancelled;
        bool checksElementSearch;
    } cases[] = {
        {"zero budget", true, Duration(0), {340}, false, true},
        {"no remote tokens on this system", false, seconds(1), {340}, false, true},
        {"no candidates", true, seconds(1), {}, false, false},
        {"cancelled", true, seconds(1), {340}, true, true},
    };
    for (const auto& c : cases) {
        ax->probed.clear();
        ax->supportsTokens = c.tokens;
        AXRemoteWindowResolver search(ax, clock);
        const auto cancelled = [&] { return c.cancelled; };
        EXPECT_TRUE(search.discover(kPid, c.candidates, c.budget, cancelled).isEmpty()) << c.name;
        if (c.checksElementSearch) {
            EXPECT_FALSE(search.element(kPid, 340, c.budget, cancelled).has_value()) << c.name;
        }
        EXPECT_TRUE(ax->probed.isEmpty()) << c.name;
    }
}

TEST_F(RemoteSearch, OnlyStandardWindowsAreFoundAndTheirDetailsRead)
{
    ax->addWindow(kPid, 5, 305, QStringLiteral("AXFloatingWindow"));
    ax->attributesOf(kPid, 40).insert(QStringLiteral("AXMinimized"), true);
    ax->attributesOf(kPid, 40).remove(QStringLiteral("AXSize"));
    ax->attributesOf(kPid, 40).remove(QStringLiteral("AXTitle"));
    EXPECT_FALSE(resolver->element(kPid, 305, seconds(1)).has_value());
    ax->probed.clear();
    const auto found = resolver->discover(kPid, {305, 340}, seconds(1));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].id, 340U);
    EXPECT_EQ(found[0].role, QStringLiteral("AXWindow"));
    EXPECT_EQ(found[0].subrole, QStringLiteral("AXStandardWindow"));
    EXPECT_TRUE(found[0].isMinimized);
    EXPECT_FALSE(found[0].frame.has_value());
    EXPECT_FALSE(found[0].title.has_value());
    EXPECT_EQ(ax->probed.size(), int(AXRemoteWindowResolver::elementIDCount)); // 305 never turned up
}

TEST_F(RemoteSearch, ElementSearchStartsAtZeroAndLeavesTheCursorsAlone)
{
    const auto element = resolver->element(kPid, 340, seconds(1));
    ASSERT_TRUE(element.has_value());
    EXPECT_EQ(*element, (platform::AccessibilityElement{FakeRemoteAccessibility::key(kPid, 40), kPid}));
    EXPECT_EQ(ax->probed.value(0), 0U);
    EXPECT_FALSE(resolver->cursor(kPid).has_value());
    EXPECT_FALSE(resolver->element(kPid + 1, 340, seconds(1)).has_value()); // another process's elements
}

TEST_F(RemoteSearch, WindowNumberFallsBackToThePrivateLookup)
{
    ax->attributesOf(kPid, 40).remove(QStringLiteral("AXWindowNumber"));
    EXPECT_FALSE(resolver->element(kPid, 340, seconds(1)).has_value()); // no lookup on this system
    ax->hasPrivateWindowNumbers = true;
    EXPECT_FALSE(resolver->element(kPid, 340, seconds(1)).has_value()); // the lookup fails
    ax->setPrivateNumber(kPid, 40, 0);
    EXPECT_FALSE(resolver->element(kPid, 340, seconds(1)).has_value()); // 0 is no number
    ax->setPrivateNumber(kPid, 40, 340);
    EXPECT_TRUE(resolver->element(kPid, 340, seconds(1)).has_value());
}

TEST_F(RemoteSearch, ElementLookupSeamAnswersThroughTheSharedResolver)
{
    std::shared_ptr<const AXRemoteWindowResolver> shared = std::make_shared<AXRemoteWindowResolver>(ax, clock);
    const auto lookup = AXRemoteWindowResolver::elementLookup(shared);
    EXPECT_EQ(lookup(kPid, 301, seconds(1)), (platform::AccessibilityElement{FakeRemoteAccessibility::key(kPid, 3), kPid}));
    EXPECT_FALSE(AXRemoteWindowResolver::elementLookup(nullptr)(kPid, 301, seconds(1)).has_value());
}

} // namespace quaymark::ax_remote_window_resolver_tests
