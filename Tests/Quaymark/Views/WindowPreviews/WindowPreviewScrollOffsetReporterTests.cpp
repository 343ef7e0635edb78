#include "Views/WindowPreviews/WindowPreviewScrollOffsetReporter.hpp"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;

namespace {

struct ReporterHarness {
    bool showsTopFade = false;
    int writes = 0;
    WindowPreviewScrollOffsetReporter reporter{[this] { return showsTopFade; },
                                               [this](bool shows) {
                                                   showsTopFade = shows;
                                                   ++writes;
                                               }};
};

std::unique_ptr<QScrollArea> tallScrollArea()
{
    auto area = std::make_unique<QScrollArea>();
    auto* content = new QWidget;
    content->setFixedSize(100, 1000);
    area->setWidget(content);
    area->resize(120, 100);
    area->show();
    return area;
}

TEST(WindowPreviewScrollOffsetReporterRules, TheTopFadeFollowsTheOffsetWithOneWritePerChange)
{
    ReporterHarness h;
    auto area = tallScrollArea();
    h.reporter.setScrollArea(area.get());
    EXPECT_EQ(h.writes, 0) << "at the top nothing changes";
    QScrollBar* bar = area->verticalScrollBar();
    struct Step {
        int offset;
        bool fades;
        int writes;
    };
    const Step steps[] = {{0, false, 0}, {1, true, 1}, {30, true, 1}, {0, false, 2}, {5, true, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.offset);
        bar->setValue(s.offset);
        EXPECT_EQ(h.showsTopFade, s.fades);
        EXPECT_EQ(h.writes, s.writes);
    }
}

TEST(WindowPreviewScrollOffsetReporterRules, WithoutAScrollAreaTheFadeIsOff)
{
    ReporterHarness h;
    {
        auto area = tallScrollArea();
        h.reporter.setScrollArea(area.get());
        area->verticalScrollBar()->setValue(10);
        ASSERT_TRUE(h.showsTopFade);
    }
    // The area is gone: the reporter does not keep it alive and turns the fade off on refresh.
    h.reporter.refreshScrollView();
    EXPECT_FALSE(h.showsTopFade);
    h.reporter.setScrollArea(nullptr);
    EXPECT_FALSE(h.showsTopFade);
    EXPECT_EQ(h.writes, 2);
}

} // namespace
