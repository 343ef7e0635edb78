#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Settings/SettingsChromePageHeader.hpp"
#include "Support/Settings/SettingsChromeSidebar.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Settings/SettingsWindowTitleBar.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quaymark;

namespace {

TEST(SettingsChromeSidebarTest, ShowsEveryPageInOrderWithFourDividers)
{
    SettingsChromeSidebar sidebar(SettingsCategory::general);
    sidebar.resize(188, 600);
    sidebar.show();
    EXPECT_EQ(sidebar.width(), 188);
    QStringList titles;
    int previousBottom = -1;
    for (SettingsCategory category : allSettingsCategories()) {
        auto* row = sidebar.rowButton(category);
        ASSERT_NE(row, nullptr);
        titles << row->text();
        const int top = row->mapTo(&sidebar, QPoint(0, 0)).y();
        EXPECT_GE(top, previousBottom) << "rows are laid out in page order";
        previousBottom = top + row->height();
        EXPECT_EQ(row->height(), 36);
    }
    EXPECT_EQ(titles, (QStringList{"General", "Appearance", "Permissions", "Dock", "Tabs & AI Chats", "Advanced",
                                   "Credits", "About"}));
    // Dividers above Permissions, Dock, Advanced and Credits only.
    ASSERT_EQ(sidebar.dividers().size(), 4);
    const QList<SettingsCategory> below{SettingsCategory::permissions, SettingsCategory::dock,
                                        SettingsCategory::advanced, SettingsCategory::acknowledgements};
    for (int i = 0; i < 4; ++i) {
        const int dividerBottom = sidebar.dividers()[i]->geometry().bottom();
        const int rowTop = sidebar.rowButton(below[i])->mapTo(&sidebar, QPoint(0, 0)).y();
        EXPECT_LE(dividerBottom, rowTop);
        EXPECT_GE(dividerBottom + 20, rowTop) << "directly above " << i;
    }
}

TEST(SettingsChromeSidebarTest, ClickSelectsAndOnlyTheSelectedRowIsAccented)
{
    SettingsChromeSidebar sidebar(SettingsCategory::general);
    sidebar.resize(188, 600);
    sidebar.show();
    QSignalSpy chosen(&sidebar, &SettingsChromeSidebar::selectionChosen);
    auto* dock = sidebar.rowButton(SettingsCategory::dock);
    QTest::mouseClick(dock, Qt::LeftButton, {}, QPoint(dock->width() - 4, 18)); // the empty end of the row
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<SettingsCategory>(), SettingsCategory::dock);
    EXPECT_EQ(sidebar.selection(), SettingsCategory::dock);
    const QColor accent = QuaymarkThemeColors::accentLink().resolve();
    for (SettingsCategory category : allSettingsCategories()) {
        auto* row = sidebar.rowButton(category);
        EXPECT_EQ(row->isSelected(), category == SettingsCategory::dock);
        EXPECT_EQ(row->foregroundColor() == accent, category == SettingsCategory::dock);
    }
    sidebar.setSelection(SettingsCategory::about);
    EXPECT_FALSE(dock->isSelected());
    EXPECT_TRUE(sidebar.rowButton(SettingsCategory::about)->isSelected());
    EXPECT_EQ(chosen.count(), 1) << "the owner's own change is not reported back";
}

struct HeaderCase {
    SettingsCategory category;
    std::optional<bool> featureEnabled;
    bool subtitle;
    bool toggle;
};

TEST(SettingsChromePageHeaderTest, SubtitleAndFeatureSwitchOnlyWhereThePageHasThem)
{
    using C = SettingsCategory;
    const HeaderCase cases[] = {
        {C::general, true, false, false},       {C::appearance, std::nullopt, false, false},
        {C::permissions, true, true, false},    {C::dock, std::nullopt, true, false},
        {C::dock, false, true, true},           {C::browser, true, true, true},
        {C::acknowledgements, true, false, false}, {C::about, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toRaw(c.category).toStdString());
        SettingsChromePageHeader header(c.category, c.featureEnabled);
        EXPECT_EQ(header.titleLabel()->text(), settingsCategoryTitle(c.category));
        EXPECT_EQ(header.subtitleLabel() != nullptr, c.subtitle);
        EXPECT_EQ(header.featureToggle() != nullptr, c.toggle);
    }
    SettingsChromePageHeader dock(C::dock, false);
    QSignalSpy edited(&dock, &SettingsChromePageHeader::featureEnabledEdited);
    dock.show();
    QTest::mouseClick(dock.featureToggle()->toggle(), Qt::LeftButton);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_TRUE(edited.at(0).at(0).toBool());
    EXPECT_EQ(dock.featureToggle()->toggle()->accessibleName(), "Enable Dock");
}

class SettingsWindowTitleBarTest : public ::testing::Test {
protected:
    SettingsWindowTitleBarTest()
    {
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        titleBar = new SettingsWindowTitleBar(&window);
        page = new QWidget(&window);
        page->setMinimumHeight(300);
        layout->addWidget(titleBar);
        layout->addWidget(page);
        window.resize(880, 400);
        window.move(100, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }
    ~SettingsWindowTitleBarTest() override { QuaymarkMotion::setPanelAnimationEnabledProvider({}); }

    QWidget window;
    SettingsWindowTitleBar* titleBar = nullptr;
    QWidget* page = nullptr;
};

TEST_F(SettingsWindowTitleBarTest, LayoutAndTitle)
{
    EXPECT_EQ(titleBar->height(), 46);
    EXPECT_EQ(titleBar->titleLabel()->text(), "Quaymark Settings");
    EXPECT_EQ(titleBar->closeButton()->geometry(), QRect(14, 10, 26, 26));
    const QPoint titleCentre = titleBar->titleLabel()->mapTo(titleBar, titleBar->titleLabel()->rect().center());
    EXPECT_NEAR(titleCentre.x(), titleBar->width() / 2, 20);
}

TEST_F(SettingsWindowTitleBarTest, EscapeAndTheCloseButtonClose)
{
    int closes = 0;
    titleBar->setCloseAction([&] { ++closes; });
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    QTest::mouseClick(titleBar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 2);

    titleBar->setCloseAction({});
    QTest::mouseClick(titleBar->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible()) << "by default the title bar's window closes";
}

TEST_F(SettingsWindowTitleBarTest, HoverTurnsTheButtonRedAtOnceWithoutMotion)
{
    QuaymarkMotion::setPanelAnimationEnabledProvider([] { return false; });
    auto* close = titleBar->closeButton();
    const QColor restingCircle = close->circleColor();
    QEnterEvent enter(QPointF(13, 13), QPointF(13, 13), close->mapToGlobal(QPointF(13, 13)));
    QApplication::sendEvent(close, &enter);
    EXPECT_TRUE(close->isCloseHovered());
    EXPECT_EQ(close->glyphColor(), QColor(Qt::white));
    EXPECT_NEAR(close->circleColor().alphaF(), 0.88, 0.01);
    EXPECT_GT(close->circleColor().redF(), 0.9);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);
    EXPECT_EQ(close->circleColor(), restingCircle);
}

TEST_F(SettingsWindowTitleBarTest, DraggingTheTitleMovesTheWindowButThePageDoesNot)
{
    const QPoint start = window.pos();
    const QPoint onTitle = titleBar->titleLabel()->mapTo(titleBar, QPoint(3, 3));
    QTest::mousePress(titleBar, Qt::LeftButton, {}, onTitle);
    QMouseEvent move(QEvent::MouseMove, QPointF(onTitle + QPoint(30, 20)),
                     QPointF(titleBar->mapToGlobal(onTitle + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(titleBar, &move);
    QTest::mouseRelease(titleBar, Qt::LeftButton, {}, onTitle + QPoint(30, 20));
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));

    const QPoint moved = window.pos();
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent pageMove(QEvent::MouseMove, QPointF(60, 60), QPointF(page->mapToGlobal(QPoint(60, 60))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &pageMove);
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(window.pos(), moved);
}

} // namespace
