#include "Views/Panel/List/PanelListScrollSpy.hpp"

#include "Views/Panel/List/PanelScrollOffsetReporter.hpp"
#include "Views/Panel/PanelPageTransition.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <optional>
#include <string>

using namespace quaymark;

namespace {

using SpyTops = QList<PanelListScrollSpy::HeaderTop>;

struct PinnedCase {
    std::string name;
    SpyTops tops;
    double offset;
    std::optional<QString> expected;
};

class PanelListScrollSpyPinnedGroup : public ::testing::TestWithParam<PinnedCase> {};

} // namespace

TEST_P(PanelListScrollSpyPinnedGroup, PicksTheHeaderNearestAboveTheTopEdge)
{
    EXPECT_EQ(PanelListScrollSpy::pinnedGroup(GetParam().tops, GetParam().offset), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    SpyTops, PanelListScrollSpyPinnedGroup,
    ::testing::Values(
        PinnedCase{"AtTheTopNothingIsPinnedEvenWithAHeaderThere", {{"a:1", 0}, {"a:2", 40}}, 0.9, std::nullopt},
        PinnedCase{"AHeaderTouchingTheTopEdgeIsPinned", {{"a:1", 0}, {"a:2", 40}}, 1, QString("a:1")},
        PinnedCase{"HalfAPointBelowStillCounts", {{"a:1", -80}, {"a:2", 0.5}}, 120, QString("a:2")},
        PinnedCase{"MoreThanHalfAPointBelowDoesNot", {{"a:1", -80}, {"a:2", 0.6}}, 120, QString("a:1")},
        PinnedCase{"OfTwoAboveTheEdgeTheLowerWins", {{"a:1", -200}, {"w:7", -12}, {"a:3", 30}}, 212, QString("w:7")},
        PinnedCase{"OnEqualTopsTheEarlierWins", {{"w:1", -5}, {"w:2", -5}}, 50, QString("w:1")},
        PinnedCase{"AllBelowTheEdgePinNothing", {{"a:1", 3}, {"a:2", 90}}, 30, std::nullopt},
        PinnedCase{"NoHeadersPinNothing", {}, 300, std::nullopt}),
    [](const ::testing::TestParamInfo<PinnedCase>& info) { return info.param.name; });

namespace {

// Groups of rows under headers with anchors, in a 200-point-high scroll view inside a shown
// window; the spy gets the view as the panel hands it over.
class PanelListScrollSpyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(240, 200);
        scroll = new QScrollArea(&window);
        scroll->setGeometry(window.rect());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        document = new QWidget;
        column = new QVBoxLayout(document);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const char* id : {"a:1", "a:2", "a:3"})
            addGroup(QString::fromLatin1(id));
        scroll->setWidget(document);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        new PanelScrollOffsetReporter(document, transition, spy);
        settle();
    }

    // A 30-point header with an anchor over 170 points of rows: groups start 200 points apart.
    // Without an index the group goes last.
    QLabel* addGroup(const QString& id, int index = -1)
    {
        auto* header = new QLabel(id, document);
        header->setFixedHeight(30);
        column->insertWidget(index, header);
        new PanelGroupHeaderAnchor(id, header, &spy);
        auto* rows = new QWidget(document);
        rows->setFixedHeight(170);
        column->insertWidget(index < 0 ? -1 : index + 1, rows);
        headers.insert(id, header);
        return header;
    }

    void scrollTo(int y)
    {
        scroll->verticalScrollBar()->setValue(y);
        settle();
    }
    // The posted layout passes, then the spy's deferred refresh.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QWidget window;
    QScrollArea* scroll = nullptr;
    QWidget* document = nullptr;
    QVBoxLayout* column = nullptr;
    QHash<QString, QLabel*> headers;
    ManualScheduler scheduler;
    PanelPageTransition transition{scheduler};
    PanelListScrollSpy spy;
};

} // namespace

TEST_F(PanelListScrollSpyTest, FollowsTheHeaderAtTheTopAsTheListScrolls)
{
    EXPECT_EQ(transition.scrollView(), scroll);
    EXPECT_EQ(spy.shownTops(), (SpyTops{{"a:1", 0}, {"a:2", 200}, {"a:3", 400}}));
    EXPECT_EQ(spy.selectedGroupID(), std::nullopt) << "at the very top";
    int changes = 0;
    QObject::connect(&spy, &PanelListScrollSpy::selectedGroupIDChanged, [&] { ++changes; });

    struct Step {
        int offset;
        std::optional<QString> selected;
    };
    for (const Step& step : {Step{1, "a:1"}, Step{150, "a:1"}, Step{200, "a:2"}, Step{199, "a:1"}, Step{410, "a:3"},
                             Step{0, std::nullopt}}) {
        scrollTo(step.offset);
        EXPECT_EQ(spy.selectedGroupID(), step.selected) << "at " << step.offset;
    }
    EXPECT_EQ(changes, 5) << "an unchanged answer is not announced";
}

TEST_F(PanelListScrollSpyTest, ScrollsAGroupsHeaderToTheTopClampedToTheContent)
{
    spy.scrollTo(QStringLiteral("a:2"));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 200);
    EXPECT_EQ(spy.selectedGroupID(), QStringLiteral("a:2"));
    EXPECT_EQ(spy.pendingGroupID(), std::nullopt);
    // The last header cannot come higher than the content allows.
    spy.scrollTo(QStringLiteral("a:3"));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
    EXPECT_EQ(spy.headerTop(QStringLiteral("a:3")), 400);
}

TEST_F(PanelListScrollSpyTest, TheGroupScrolledToStaysAtTheTopAsRowsAboveItComeAndGoUntilTheUserScrolls)
{
    spy.scrollTo(QStringLiteral("a:2"));
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 200);

    // A group loaded above it pushes the header down; the list follows it.
    QLabel* early = addGroup(QStringLiteral("n:1"), 0);
    settle();
    EXPECT_EQ(spy.headerTop(QStringLiteral("a:2")), 400);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 400);
    EXPECT_EQ(spy.selectedGroupID(), QStringLiteral("a:2"));

    // Rows above it shrink: the header comes up and the list with it.
    QWidget* earlyRows = column->itemAt(column->indexOf(early) + 1)->widget();
    earlyRows->setFixedHeight(70);
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 300);
    EXPECT_EQ(spy.followedGroupID(), QStringLiteral("a:2"));

    // Once the user scrolls, what changes above moves the header away as it would.
    scrollTo(120);
    earlyRows->setFixedHeight(170);
    settle();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 120);
    EXPECT_EQ(spy.followedGroupID(), std::nullopt);
}

// Notes loading rebuild the groups above: for a moment the list is too short for its offset, and
// the scroll bar clamps it; the rows come back, and more, before the spy's next turn.
TEST_F(PanelListScrollSpyTest, TheGroupScrolledToIsKeptWhenTheListShrankAndGrewAgainInOneTurn)
{
    spy.scrollTo(QStringLiteral("a:3"));
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 400);
    QWidget* firstRows = column->itemAt(column->indexOf(headers.value(QStringLiteral("a:1"))) + 1)->widget();

    const auto layOut = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    firstRows->hide();
    layOut();
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 230) << "clamped to the shorter list";
    firstRows->show();
    addGroup(QStringLiteral("n:1"), 0);
    layOut();
    settle();
    EXPECT_EQ(spy.headerTop(QStringLiteral("a:3")), 600);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 600) << "the list ends at the group chosen";
    EXPECT_EQ(spy.followedGroupID(), QStringLiteral("a:3"));
}

// An application's group header stands inside the application's row; the list's row motion
// slides that row to a new place, moving the header in the list but not in its row.
TEST_F(PanelListScrollSpyTest, TheGroupScrolledToIsKeptWhileTheRowItStandsInSlides)
{
    auto* row = new QWidget(document);
    row->setFixedHeight(200);
    auto* rowHeader = new QLabel(QStringLiteral("r:1"), row);
    rowHeader->setGeometry(0, 0, 240, 30);
    new PanelGroupHeaderAnchor(QStringLiteral("r:1"), rowHeader, &spy);
    column->insertWidget(2, row);
    settle();
    spy.scrollTo(QStringLiteral("r:1"));
    settle();
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 200);
    ASSERT_EQ(spy.followedGroupID(), QStringLiteral("r:1"));

    // On its way, outside any layout pass; the list's height stays.
    row->move(row->x(), row->y() + 150);
    settle();
    EXPECT_EQ(spy.headerTop(QStringLiteral("r:1")), 350);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 350) << "the list keeps the header at the top";
    EXPECT_EQ(spy.followedGroupID(), QStringLiteral("r:1"));
}

TEST_F(PanelListScrollSpyTest, ARequestForAHeaderNotBuiltYetWaitsForItsAnchor)
{
    spy.scrollTo(QStringLiteral("w:9"));
    EXPECT_EQ(spy.pendingGroupID(), QStringLiteral("w:9"));
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    settle();
    EXPECT_EQ(spy.pendingGroupID(), QStringLiteral("w:9")) << "other refreshes leave it waiting";

    // The group arrives below the first one; once its header is laid out and shown, its anchor
    // registers and the list scrolls to it.
    addGroup(QStringLiteral("w:9"), 2);
    EXPECT_EQ(spy.pendingGroupID(), QStringLiteral("w:9")) << "not measurable before its layout";
    settle();
    EXPECT_EQ(spy.pendingGroupID(), std::nullopt);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 200);
    EXPECT_EQ(spy.selectedGroupID(), QStringLiteral("w:9"));
}

TEST_F(PanelListScrollSpyTest, ARequestBeforeTheScrollHandlerIsInstalledWaits)
{
    PanelListScrollSpy early;
    early.setClipView(scroll->viewport());
    new PanelGroupHeaderAnchor(QStringLiteral("a:2"), headers.value("a:2"), &early);
    early.scrollTo(QStringLiteral("a:2"));
    EXPECT_EQ(early.pendingGroupID(), QStringLiteral("a:2"));
    settle();
    EXPECT_EQ(early.pendingGroupID(), QStringLiteral("a:2"));

    QList<double> scrolls;
    early.setScrollHandler([&](double y) {
        scrolls << y;
        return y;
    });
    // The next registration turn takes the request up.
    new PanelGroupHeaderAnchor(QStringLiteral("a:3"), headers.value("a:3"), &early);
    settle();
    EXPECT_EQ(scrolls, QList<double>{200});
    EXPECT_EQ(early.pendingGroupID(), std::nullopt);
}

TEST_F(PanelListScrollSpyTest, RebuiltHeadersCountByTheirNewestAnchorInsideTheList)
{
    // Registering the same anchor again adds nothing; a rebuilt header's newer anchor wins.
    auto* anchor = headers.value("a:1")->findChild<PanelGroupHeaderAnchor*>();
    ASSERT_NE(anchor, nullptr);
    for (int i = 0; i < 3; ++i)
        spy.registerAnchor(anchor, QStringLiteral("a:1"));
    auto* rebuilt = new QLabel(QStringLiteral("a:1 again"), document);
    rebuilt->setFixedHeight(30);
    column->insertWidget(4, rebuilt); // between a:2's rows and a:3
    new PanelGroupHeaderAnchor(QStringLiteral("a:1"), rebuilt, &spy);
    settle();
    const SpyTops tops = spy.shownTops();
    ASSERT_EQ(tops.size(), 3);
    EXPECT_EQ(tops[0].id, QStringLiteral("a:1"));
    EXPECT_EQ(tops[0].y, 400);

    // Once the newest is gone, the older one inside the list counts again.
    delete rebuilt;
    settle();
    EXPECT_EQ(spy.shownTops().first(), (PanelListScrollSpy::HeaderTop{"a:1", 0}));

    // An anchor outside the list's clip view is no header of it.
    QWidget elsewhere(&window);
    elsewhere.setGeometry(0, 0, 50, 20);
    new PanelGroupHeaderAnchor(QStringLiteral("a:7"), &elsewhere, &spy);
    settle();
    EXPECT_EQ(spy.headerTop(QStringLiteral("a:7")), std::nullopt);
    EXPECT_EQ(spy.shownTops().size(), 3);
}

TEST_F(PanelListScrollSpyTest, ManyRegistrationsInOneTurnRefreshOnce)
{
    // A spy that nothing but registrations refreshes.
    PanelListScrollSpy quiet;
    quiet.setClipView(scroll->viewport());
    scrollTo(250);
    int changes = 0;
    QObject::connect(&quiet, &PanelListScrollSpy::selectedGroupIDChanged, [&] { ++changes; });
    for (const auto* header : std::as_const(headers))
        for (int i = 0; i < 3; ++i)
            quiet.registerAnchor(header->findChild<PanelGroupHeaderAnchor*>(), header->text());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(quiet.selectedGroupID(), std::nullopt) << "not refreshed yet";
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(quiet.selectedGroupID(), QStringLiteral("a:2"));
}
