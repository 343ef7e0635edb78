#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Support/Settings/SettingsMenuPanelAnchor.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quaymark;

namespace {

const QList<SettingsMenuOption> kThemes{
    {"system", "System", std::nullopt},
    {"light", "Light", QString("Always light")},
    {"dark", "Dark", std::nullopt},
};

class SettingsDesignMenuPickerTest : public ::testing::Test {
protected:
    SettingsDesignMenuPickerTest()
    {
        auto* layout = new QVBoxLayout(&window);
        picker = new SettingsDesignMenuPicker("Theme", kThemes, kThemes[0], 160, 120, &window);
        layout->addWidget(picker, 0, Qt::AlignCenter);
        window.resize(400, 300);
        window.move(200, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void openList()
    {
        QTest::mouseClick(picker, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QWidget* panel() const { return picker->panelAnchor()->panel(); }
    void hover(const QPointF& position)
    {
        QMouseEvent move(QEvent::MouseMove, position, picker->list()->mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(picker->list(), &move);
    }

    QWidget window;
    SettingsDesignMenuPicker* picker = nullptr;
};

TEST_F(SettingsDesignMenuPickerTest, OpensTheListRightAlignedUnderTheControl)
{
    EXPECT_FALSE(picker->isPresented());
    openList();
    ASSERT_TRUE(picker->isPresented());
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->isVisible());
    const QRect trigger(picker->mapToGlobal(QPoint(0, 0)), picker->size());
    const QRect frame = panel()->geometry();
    EXPECT_EQ(frame.right(), trigger.right());
    EXPECT_EQ(frame.top(), trigger.bottom() + 1 + 4);
    EXPECT_GE(frame.width(), 160);
    EXPECT_EQ(picker->size().height(), 34);
}

TEST_F(SettingsDesignMenuPickerTest, ClickingARowChoosesItAndCloses)
{
    QSignalSpy chosen(picker, &SettingsDesignMenuPicker::selectionChosen);
    QSignalSpy dismissed(picker->panelAnchor(), &SettingsMenuPanelAnchor::dismissed);
    openList();
    const QRectF darkRow = picker->list()->rowRects().at(2);
    hover(darkRow.center());
    EXPECT_EQ(picker->highlightedOptionID(), QString("dark"));
    QTest::mouseClick(picker->list(), Qt::LeftButton, {}, darkRow.center().toPoint());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<SettingsMenuOption>().id, "dark");
    EXPECT_EQ(picker->selection().id, "dark");
    EXPECT_FALSE(picker->isPresented());
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(picker->highlightedOptionID(), std::nullopt);
    EXPECT_EQ(dismissed.count(), 0) << "closing by a choice is the picker's own doing";

    openList();
    EXPECT_EQ(picker->highlightedOptionID(), std::nullopt) << "the next opening starts unhighlighted";
    EXPECT_EQ(picker->list()->rowAccessibilityValue(2), "Selected");
    EXPECT_EQ(picker->list()->rowAccessibilityValue(0), "");
}

TEST_F(SettingsDesignMenuPickerTest, HoverHighlightIsIndependentOfTheCheckmark)
{
    openList();
    const auto rows = picker->list()->rowRects();
    hover(rows.at(1).center());
    EXPECT_EQ(picker->highlightedOptionID(), QString("light"));
    hover(QPointF(rows.at(1).center().x(), rows.at(1).bottom() + 1)); // the gap between rows
    EXPECT_EQ(picker->highlightedOptionID(), std::nullopt);
    hover(rows.at(0).center());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(picker->list(), &leave);
    EXPECT_EQ(picker->highlightedOptionID(), std::nullopt);
    // A row with a subtitle is padded 7 above and below; one without is 32 high.
    EXPECT_EQ(rows.at(0).height(), 32);
    EXPECT_GT(rows.at(1).height(), 32);
}

TEST_F(SettingsDesignMenuPickerTest, ClickOutsideClosesAndGivesTheFlagBack)
{
    QSignalSpy dismissed(picker->panelAnchor(), &SettingsMenuPanelAnchor::dismissed);
    openList();
    ASSERT_TRUE(panel()->isVisible());
    QTest::mouseClick(panel(), Qt::LeftButton, {}, QPoint(-50, -50));
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(picker->isPresented());
}

TEST_F(SettingsDesignMenuPickerTest, ASelectionOutsideTheOptionsShowsItsOwnTitleAndNoCheck)
{
    picker->setSelection({"sepia", "A very long sepia theme title", std::nullopt});
    EXPECT_GT(picker->sizeHint().width(), 120) << "the trigger keeps its ideal size";
    openList();
    for (int row = 0; row < kThemes.size(); ++row)
        EXPECT_EQ(picker->list()->rowAccessibilityValue(row), "");
}

TEST_F(SettingsDesignMenuPickerTest, RowsAreAccessibleButtonsWhosePressChooses)
{
    QSignalSpy chosen(picker, &SettingsDesignMenuPicker::selectionChosen);
    openList();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker->list());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface* system = list->child(0);
    QAccessibleInterface* light = list->child(1);
    EXPECT_EQ(system->role(), QAccessible::Button);
    EXPECT_EQ(system->text(QAccessible::Name), "System");
    EXPECT_EQ(system->text(QAccessible::Value), "Selected");
    EXPECT_EQ(light->text(QAccessible::Value), "");
    ASSERT_NE(light->actionInterface(), nullptr);
    light->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(picker->selection().id, "light");
    EXPECT_FALSE(picker->isPresented());
    EXPECT_EQ(light->text(QAccessible::Value), "Selected");
}

TEST(SettingsDesignMenuPickerStandaloneTest, AnEmptyListIsThePaddingAlone)
{
    SettingsDesignMenuPicker narrow("Empty", {}, {"x", "X", std::nullopt}, 4, 60);
    EXPECT_EQ(narrow.list()->sizeHint(), QSize(12, 12));
    SettingsDesignMenuPicker wide("Empty", {}, {"x", "X", std::nullopt}, 200, 60);
    EXPECT_EQ(wide.list()->sizeHint(), QSize(200, 12));
}

TEST(SettingsDesignMenuPickerStandaloneTest, ControlInNoVisibleWindowFallsBackToClosed)
{
    SettingsDesignMenuPicker hidden("Theme", kThemes, kThemes[0], 160, 120);
    QSignalSpy dismissed(hidden.panelAnchor(), &SettingsMenuPanelAnchor::dismissed);
    hidden.click();
    EXPECT_TRUE(hidden.isPresented());
    QCoreApplication::processEvents();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(hidden.isPresented()) << "the open-state fill must not stay on";
    EXPECT_FALSE(hidden.panelAnchor()->isPanelVisible());
}

class SettingsMenuPanelAnchorTest : public ::testing::Test {
protected:
    SettingsMenuPanelAnchorTest()
    {
        control = new QLabel("anchor", &window);
        control->setGeometry(250, 20, 100, 30);
        window.resize(400, 200);
        window.move(100, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        anchor = new SettingsMenuPanelAnchor(control);
        auto* content = new QWidget;
        content->setFixedSize(180, 90);
        anchor->setContent(content);
    }
    QWidget window;
    QLabel* control = nullptr;
    SettingsMenuPanelAnchor* anchor = nullptr;
};

TEST_F(SettingsMenuPanelAnchorTest, PlacedOnTheNextTurnAndHiddenByTheOwnerWithoutReport)
{
    QSignalSpy dismissed(anchor, &SettingsMenuPanelAnchor::dismissed);
    anchor->setPresented(true);
    EXPECT_FALSE(anchor->isPanelVisible()) << "placement waits for the next turn";
    QCoreApplication::processEvents();
    ASSERT_TRUE(anchor->isPanelVisible());
    EXPECT_EQ(anchor->panel()->size(), QSize(180, 90));

    anchor->setPresented(false);
    EXPECT_FALSE(anchor->isPanelVisible());
    EXPECT_EQ(dismissed.count(), 0);
}

TEST_F(SettingsMenuPanelAnchorTest, PresentThenWithdrawBeforeTheTurnShowsNothing)
{
    anchor->setPresented(true);
    anchor->setPresented(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(anchor->isPanelVisible());
}

TEST_F(SettingsMenuPanelAnchorTest, ControlGoingAwayOrdersThePanelOut)
{
    anchor->setPresented(true);
    QCoreApplication::processEvents();
    QPointer<QWidget> panel = anchor->panel();
    ASSERT_TRUE(panel && panel->isVisible());
    delete control;
    EXPECT_TRUE(panel.isNull());
}

TEST_F(SettingsMenuPanelAnchorTest, ResizedContentIsPlacedAgain)
{
    anchor->setPresented(true);
    QCoreApplication::processEvents();
    anchor->content()->setFixedSize(240, 60);
    anchor->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(anchor->panel()->size(), QSize(240, 60));
    const QRect control_(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_EQ(anchor->panel()->geometry().right(), control_.right());
}

} // namespace
