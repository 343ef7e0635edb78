#include "Views/AppUninstall/AppUninstallScrollTopFadeReporter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace quaymark;

namespace {

// A list of `rows` rows 40 high in a 200-high scroll area, the reporter first in its content.
struct FadeList {
    explicit FadeList(int rows)
    {
        area.resize(300, 200);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        reporter = new AppUninstallScrollTopFadeReporter({[this] { return flag; }, [this](bool value) {
                                                              flag = value;
                                                              ++writes;
                                                          }});
        layout->addWidget(reporter);
        for (int i = 0; i < rows; ++i) {
            auto* row = new QWidget;
            row->setFixedHeight(40);
            layout->addWidget(row);
        }
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.show();
        QCoreApplication::processEvents();
    }
    void scrollTo(int offset)
    {
        area.verticalScrollBar()->setValue(offset);
        QCoreApplication::processEvents();
    }

    bool flag = false;
    int writes = 0;
    QScrollArea area;
    AppUninstallScrollTopFadeReporter* reporter = nullptr;
};

TEST(AppUninstallScrollTopFadeReporter, FadesOnlyWhileScrolledDownAndWritesOnlyOnChange)
{
    FadeList list(20);
    ASSERT_EQ(list.reporter->watchedScrollArea(), &list.area);
    EXPECT_FALSE(list.flag) << "at the top";
    struct Step {
        int offset;
        bool fades;
        int writes;
    };
    const Step steps[] = {{0, false, 0}, {1, true, 1}, {120, true, 1}, {300, true, 1}, {0, false, 2}, {2, true, 3}};
    for (const Step& step : steps) {
        list.scrollTo(step.offset);
        EXPECT_EQ(list.flag, step.fades) << step.offset;
        EXPECT_EQ(list.writes, step.writes) << "scrolling writes only when the answer flips, at " << step.offset;
    }
}

TEST(AppUninstallScrollTopFadeReporter, AShortListNeverFades)
{
    FadeList list(2);
    list.scrollTo(50);
    EXPECT_EQ(list.area.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list.flag);
    EXPECT_EQ(list.writes, 0);
}

TEST(AppUninstallScrollTopFadeReporter, OutsideAnyScrollAreaTheFlagIsCleared)
{
    FadeList list(20);
    list.scrollTo(100);
    ASSERT_TRUE(list.flag);
    // Taken out of the list: it watches nothing and clears the flag.
    QWidget elsewhere;
    list.reporter->setParent(&elsewhere);
    list.reporter->refreshScrollView();
    EXPECT_EQ(list.reporter->watchedScrollArea(), nullptr);
    EXPECT_FALSE(list.flag);
    // The old area's scrolling reaches it no more.
    list.scrollTo(0);
    list.scrollTo(120);
    EXPECT_FALSE(list.flag);
}

TEST(AppUninstallScrollTopFadeReporter, MovesItsWatchToTheNewScrollArea)
{
    FadeList first(20);
    FadeList second(20);
    second.scrollTo(80);
    // The first list's reporter, moved into the second list's content, reports that list's offset.
    first.reporter->setParent(second.area.widget());
    first.reporter->refreshScrollView();
    EXPECT_EQ(first.reporter->watchedScrollArea(), &second.area);
    EXPECT_TRUE(first.flag);
    first.scrollTo(0);
    EXPECT_TRUE(first.flag) << "the old area is no longer watched";
    second.scrollTo(0);
    EXPECT_FALSE(first.flag);
}

} // namespace
