#include "Support/Widgets/DeferredMenu.hpp"
#include "Support/QuaymarkDebug.hpp"
#include "Support/LogSince.hpp"

#include <gtest/gtest.h>


using namespace quaymark;

namespace {

class CountingMenu : public DeferredMenu {
public:
    using DeferredMenu::DeferredMenu;
    int loads = 0;
    bool reenter = false;

protected:
    void loadContents() override
    {
        ++loads;
        addAction("Open");
        addMenu("More")->addAction("Nested");
        if (reenter) // a load that causes another delegate call
            menuNeedsUpdate();
    }
};

class DeferredMenuTest : public ::testing::Test {
protected:
    QStringList debugLines()
    {
        QStringList lines;
        for (const QString& line : log.snapshot().ephemeralEntries)
            if (line.contains("context_menu_will_open"))
                lines << line;
        return lines;
    }

    quaymark::testing::LogSince log;
};

TEST_F(DeferredMenuTest, LoadsOnceWhenFirstShownAndNeverWhenNotShown)
{
    CountingMenu neverOpened("Never");
    CountingMenu menu("Tile");
    menu.reenter = true;
    EXPECT_EQ(menu.actions().size(), 0);

    menu.popup(QPoint(10, 10));
    EXPECT_EQ(menu.loads, 1);
    EXPECT_TRUE(menu.hasLoadedContents());
    EXPECT_EQ(menu.actions().size(), 2);
    menu.hide();
    menu.popup(QPoint(10, 10));
    menu.hide();
    EXPECT_EQ(menu.loads, 1);
    EXPECT_EQ(menu.actions().size(), 2);

    EXPECT_EQ(neverOpened.loads, 0);
    EXPECT_FALSE(neverOpened.hasLoadedContents());

    // Contents are requested before the opening line is written, so it counts them.
    const QStringList lines = debugLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("context_menu_will_open items=2 submenus=1")) << lines[0].toStdString();
}

TEST_F(DeferredMenuTest, EmptyMenuLogsZeroCounts)
{
    DeferredMenu menu("Empty");
    menu.popup(QPoint(0, 0));
    menu.hide();
    const QStringList lines = debugLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("context_menu_will_open items=0 submenus=0")) << lines[0].toStdString();
}

TEST(QuaymarkDebugTest, OnlyTheExactArgumentSetsTheFlag)
{
    EXPECT_TRUE(QuaymarkDebug::keepsPanelsOpen({"Quaymark", "--debug-keep-panels-open"}));
    EXPECT_TRUE(QuaymarkDebug::keepsPanelsOpen({"Quaymark", "-platform", "offscreen", "--debug-keep-panels-open"}));
    EXPECT_FALSE(QuaymarkDebug::keepsPanelsOpen({"Quaymark", "--debug-keep-panels-open=1"}));
    EXPECT_FALSE(QuaymarkDebug::keepsPanelsOpen({"Quaymark", "--debug-keep-panels"}));
    EXPECT_FALSE(QuaymarkDebug::keepsPanelsOpen({"Quaymark"}));
    // The test program was started without it.
    EXPECT_FALSE(QuaymarkDebug::keepsPanelsOpen());
}

} // namespace
