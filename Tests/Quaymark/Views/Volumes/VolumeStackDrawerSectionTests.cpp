#include "Quaymark/Views/Volumes/VolumeViewsFixture.hpp"

#include "Views/Volumes/VolumeStackDrawer.hpp"
#include "Views/Volumes/VolumeStackDrawerSection.hpp"

#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"

#include <QTest>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

// The volumes drawer's content: its header, one card per listed volume in list order, and what
// it asks of the drawer as volumes come, go, mount and eject.

namespace quaymark {
namespace {

using volumeviews::recorded;
using volumeviews::volume;

class VolumeDrawerSection : public volumeviews::VolumeViewsFixture {
protected:
    VolumeStackDrawerSection& make(const QList<MountedVolumeInfo>& list)
    {
        state->applyMountedVolumes(list);
        VolumeStackDrawerSection::Hooks hooks;
        hooks.requestFrameReconcile = [this] { asked.append(QStringLiteral("reconcile")); };
        hooks.refreshTitle = [this] { asked.append(QStringLiteral("title")); };
        hooks.refreshActions = [this] { asked.append(QStringLiteral("actions")); };
        hooks.protectPanelAtPointer = [this] { asked.append(QStringLiteral("protect")); };
        hooks.closeDrawer = [this] { asked.append(QStringLiteral("close")); };
        section = std::make_unique<VolumeStackDrawerSection>(*state, volumeviews::recordingCards(), std::move(hooks));
        return *section;
    }
    QStringList shownIDs() const
    {
        QStringList ids;
        for (QWidget* card : section->cards())
            ids.append(recorded(card)->volume.id);
        return ids;
    }

    std::unique_ptr<VolumeStackDrawerSection> section;
    QStringList asked;
};

TEST_F(VolumeDrawerSection, ListsOne280PointCardPerVolumeInTheListsOwnOrder)
{
    VolumeStackDrawerSection& s = make({volume("a", false), volume("b", true), volume("c", true)});
    state->markVolumeAsRecent(volume("c", true));
    EXPECT_EQ(shownIDs(), (QStringList{"a", "b", "c"})) << "not the stack order";
    for (QWidget* card : s.cards()) {
        EXPECT_DOUBLE_EQ(recorded(card)->width, 280);
        EXPECT_EQ(recorded(card)->target, nullptr);
    }
    EXPECT_EQ(s.width(), 280);
    EXPECT_EQ(s.header()->height(), 52);
    EXPECT_EQ(s.title()->text(), QStringLiteral("Volumes"));
    EXPECT_TRUE(asked.isEmpty()) << "nothing is asked for the first list";
}

TEST_F(VolumeDrawerSection, KeepsACardWhileItsVolumeStaysAndUpdatesIt)
{
    VolumeStackDrawerSection& s = make({volume("a", true), volume("b", true)});
    QWidget* first = s.cards().value(0);
    state->applyMountedVolumes({volume("a", false), volume("b", true), volume("c", true)});
    ASSERT_EQ(s.cards().size(), 3);
    EXPECT_EQ(s.cards().value(0), first);
    EXPECT_FALSE(recorded(first)->volume.isMounted());
    EXPECT_GE(recorded(first)->updates, 1);
}

struct ChangeCase {
    const char* name;
    QList<MountedVolumeInfo> before;
    QList<MountedVolumeInfo> after;
    QStringList asked;
};

class VolumeDrawerSectionChanges : public VolumeDrawerSection, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(VolumeDrawerSectionChanges, RefitsClosesOrRefreshesAsTheVolumesChange)
{
    const ChangeCase& c = GetParam();
    make(c.before);
    state->applyMountedVolumes(c.after);
    EXPECT_EQ(asked, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeDrawerSectionChanges,
    ::testing::Values(
        ChangeCase{"AVolumeAddedRefitsTheDrawer", {volume("a", true), volume("b", true)},
                   {volume("a", true), volume("b", true), volume("c", false)}, {"reconcile", "title", "actions"}},
        ChangeCase{"AMountedVolumeAddedAlsoRefreshesForTheMount", {volume("a", true), volume("b", true)},
                   {volume("a", true), volume("b", true), volume("c", true)},
                   {"reconcile", "title", "actions", "title", "actions"}},
        ChangeCase{"AnEjectWhileOthersStayRefreshesTitleAndActionsOnly",
                   {volume("a", true), volume("b", true), volume("c", true)},
                   {volume("a", false), volume("b", true), volume("c", true)}, {"title", "actions"}},
        ChangeCase{"FallingToOneProtectsThePanelThenCloses", {volume("a", false), volume("b", false)},
                   {volume("a", false)}, {"protect", "close"}},
        ChangeCase{"FallingToNoneClosesToo", {volume("a", false), volume("b", false)}, {}, {"protect", "close"}},
        ChangeCase{"TheSameListAsksNothing", {volume("a", true), volume("b", false)},
                   {volume("a", true), volume("b", false)}, {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(VolumeDrawerSection, ShowsTheDrawersHeaderActionsAndRunsThemThroughItsHandler)
{
    VolumeStackDrawerSection& s = make({volume("a", true), volume("b", true)});
    EXPECT_EQ(s.headerActions(), nullptr);
    QStringList performed;
    s.setHeaderActions(VolumeStackDrawer::actions(*state),
                       [&](const HorizontalAppHoverAction& action) { performed.append(action.id); });
    ASSERT_NE(s.headerActions(), nullptr);
    auto* card = qobject_cast<HorizontalAppHoverActionsCard*>(s.headerActions());
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->showsBackground());
    EXPECT_TRUE(card->usesNativeSymbols());
    const QPoint at = card->actionFrame(0).center().toPoint();
    QTest::mouseClick(card, Qt::LeftButton, {}, at);
    EXPECT_EQ(performed, (QStringList{VolumeStackDrawer::ejectAllActionID}));
    s.setHeaderActions({}, {});
    EXPECT_EQ(s.headerActions(), nullptr);
}

TEST_F(VolumeDrawerSection, CardsScrollOnlyWhenTheyDoNotFit)
{
    QList<MountedVolumeInfo> two{volume("a", true), volume("b", true)};
    VolumeStackDrawerSection& s = make(two);
    for (QWidget* card : s.cards())
        card->setFixedHeight(72);
    s.resize(280, int(VolumeStackDrawer::contentHeight(2, 72) + 52 - 10));
    s.show();
    EXPECT_FALSE(s.isScrolling());
    QList<MountedVolumeInfo> many;
    for (int i = 0; i < 12; ++i)
        many.append(volume(QStringLiteral("v%1").arg(i), true));
    state->applyMountedVolumes(many);
    for (QWidget* card : s.cards())
        card->setFixedHeight(72);
    EXPECT_TRUE(s.isScrolling());
    EXPECT_EQ(s.cardsArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

} // namespace
} // namespace quaymark
