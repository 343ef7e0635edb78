#include "Ordering/ReorderSession.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>

#include <QString>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

using Session = ReorderSession<int, QString>;
using Lists = Session::Lists;

const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const QString C = QStringLiteral("C");

Session start(int item, const QString& section, const Lists& lists)
{
    auto session = Session::start(item, section, lists);
    return quaymark::test_checks::required(std::move(session), "the session");
}

TEST(ReorderSession, StartsAtTheItemsOwnPlaceOrNotAtAll)
{
    const Lists lists{{A, {1, 2, 3}}};
    EXPECT_EQ(Session::start(2, A, lists)->target(), (Session::Target{A, 3}));
    EXPECT_EQ(Session::start(3, A, lists)->target(), (Session::Target{A, std::nullopt}));
    EXPECT_FALSE(Session::start(4, A, lists).has_value());
    EXPECT_FALSE(Session::start(1, B, lists).has_value());
}

TEST(ReorderSession, PreviewRejectsNoOpsAndUnknownPlaces)
{
    Session session = start(2, A, {{A, {1, 2, 3}}, {B, {}}});
    EXPECT_FALSE(session.preview(A, 3)); // the same target
    EXPECT_FALSE(session.preview(A, 2)); // in front of itself
    EXPECT_FALSE(session.preview(C, std::nullopt)); // no list for the section
    EXPECT_FALSE(session.preview(B, 1)); // not in that list
    EXPECT_EQ(session.draft().value(A), QList<int>({1, 2, 3}));

    EXPECT_TRUE(session.preview(A, std::nullopt));
    EXPECT_EQ(session.draft().value(A), QList<int>({1, 3, 2}));
    EXPECT_TRUE(session.preview(B, std::nullopt));
    EXPECT_EQ(session.draft().value(A), QList<int>({1, 3}));
    EXPECT_EQ(session.draft().value(B), QList<int>({2}));
}

TEST(ReorderSession, PreviewOverAimsInFrontOrBehindAndReportsHoverChanges)
{
    Session behind = start(1, A, {{A, {1, 2, 3}}});
    EXPECT_TRUE(behind.previewOver(A, 2, true));
    EXPECT_EQ(behind.draft().value(A), QList<int>({2, 1, 3}));

    Session inFront = start(1, A, {{A, {1, 2, 3}}});
    EXPECT_TRUE(inFront.previewOver(A, 2, false)); // the draft stays, the hovered item changed
    EXPECT_EQ(inFront.draft().value(A), QList<int>({1, 2, 3}));
    EXPECT_FALSE(inFront.previewOver(A, 2, false));
    EXPECT_FALSE(inFront.previewOver(A, 1, false)); // over itself

    Session last = start(3, A, {{A, {1, 2, 3}}});
    EXPECT_TRUE(last.previewOver(A, 2, true)); // only the dragged item follows 2: aims at the end
    EXPECT_EQ(last.draft().value(A), QList<int>({1, 2, 3}));
    EXPECT_EQ(last.target(), (Session::Target{A, std::nullopt}));
}

TEST(ReorderSession, OccupyingSwapsWithAGuardOfThreeTenths)
{
    Session session = start(1, A, {{A, {1, 2, 3}}});
    EXPECT_TRUE(session.previewOccupying(A, 3, 1000ms));
    EXPECT_EQ(session.draft().value(A), QList<int>({2, 3, 1}));

    EXPECT_FALSE(session.previewOccupying(A, 2, 1299ms));
    EXPECT_FALSE(session.previewOccupying(A, 2, 500ms)); // before the last swap
    EXPECT_EQ(session.draft().value(A), QList<int>({2, 3, 1}));
    EXPECT_TRUE(session.previewOccupying(A, 2, 1300ms)); // moving back: in front of 2
    EXPECT_EQ(session.draft().value(A), QList<int>({1, 2, 3}));

    // Each applied swap restarts the guard.
    EXPECT_TRUE(session.previewOccupying(A, 3, 1600ms));
    EXPECT_EQ(session.draft().value(A), QList<int>({2, 3, 1}));
    EXPECT_FALSE(session.previewOccupying(A, 2, 1899ms));
    EXPECT_TRUE(session.previewOccupying(A, 2, 1900ms));
}

TEST(ReorderSession, OccupyingInAnotherSectionGoesInFront)
{
    Session session = start(1, A, {{A, {1, 2}}, {B, {7, 8}}});
    EXPECT_TRUE(session.previewOccupying(B, 8, 0ms));
    EXPECT_EQ(session.draft().value(B), QList<int>({7, 1, 8}));
    EXPECT_EQ(session.draft().value(A), QList<int>({2}));
}

TEST(ReorderSession, CommitWithoutMovementGivesLatestUnchanged)
{
    Session untouched = start(2, A, {{A, {1, 2, 3}}});
    const Lists latest{{A, {1, 2, 3, 4}}, {B, {9}}};
    EXPECT_EQ(untouched.commit(latest), latest);

    Session movedBack = start(2, A, {{A, {1, 2, 3}}});
    EXPECT_TRUE(movedBack.preview(A, std::nullopt));
    EXPECT_TRUE(movedBack.preview(A, 3));
    EXPECT_EQ(movedBack.commit(latest), latest);
}

TEST(ReorderSession, CommitReplaysTheMoveOnTheLatestLists)
{
    Session session = start(2, A, {{A, {1, 2, 3}}, {B, {5, 6}}, {C, {}}});
    EXPECT_TRUE(session.preview(B, 6));
    const Lists latest{{A, {0, 1, 2, 3}}, {B, {5, 6}}, {C, {42}}}; // changed elsewhere during the drag
    const auto saved = session.commit(latest);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->value(A), QList<int>({0, 1, 3}));
    EXPECT_EQ(saved->value(B), QList<int>({5, 2, 6}));
    EXPECT_EQ(saved->value(C), QList<int>({42}));
    EXPECT_TRUE(session.isCommitted());
    EXPECT_FALSE(session.commit(latest).has_value());
    EXPECT_FALSE(session.preview(A, 1));
}

TEST(ReorderSession, CommitRejectsWhenThePlaceIsGoneAndStaysOpen)
{
    Session session = start(1, A, {{A, {1, 2, 3}}});
    EXPECT_TRUE(session.preview(A, 3));
    struct Case {
        const char* name;
        Lists latest;
    };
    const Case cases[] = {
        {"before item removed", {{A, {1, 2}}}},
        {"dragged item removed", {{A, {2, 3}}}},
        {"source section removed", {{B, {1, 3}}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(session.commit(c.latest).has_value()) << c.name;
        EXPECT_FALSE(session.isCommitted()) << c.name;
    }
    const auto saved = session.commit({{A, {1, 2, 3}}});
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->value(A), QList<int>({2, 1, 3}));
}

TEST(ReorderSession, CommitRejectsWhenTheHoveredItemLeftTheTargetList)
{
    Session session = start(3, A, {{A, {1, 2, 3}}});
    EXPECT_TRUE(session.previewOver(A, 2, true)); // hovered 2, aims at the end
    EXPECT_FALSE(session.commit({{A, {1, 3}}}).has_value());
    EXPECT_TRUE(session.commit({{A, {1, 2, 3}}}).has_value());
}

} // namespace
