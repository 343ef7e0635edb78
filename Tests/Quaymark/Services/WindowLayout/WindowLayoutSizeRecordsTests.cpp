#include "Services/WindowLayout/WindowLayoutSizeRecords.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

TEST(WindowLayoutSizeRecords, AChainOfLayoutsRestoresTheSizeFromBeforeTheFirst)
{
    WindowLayoutSizeRecords records;
    records.remember(7, {1000, 700}, {756, 950});
    // Right half next: the window still shows the left half's size.
    records.remember(7, {756, 950}, {756, 950});
    EXPECT_EQ(records.restorableSize(7, {756, 950}), QSizeF(1000, 700));
    // Resized by hand since: nothing to restore; the next layout starts from the new size.
    EXPECT_FALSE(records.restorableSize(7, {760, 950}));
    records.remember(7, {760, 950}, {1512, 950});
    EXPECT_EQ(records.restorableSize(7, {1512, 950}), QSizeF(760, 950));
    EXPECT_FALSE(records.restorableSize(8, {1512, 950}));
}

TEST(WindowLayoutSizeRecords, SizesWithinTwoPointsCountAsTheSame)
{
    struct Case {
        QSizeF current;
        bool restorable;
    };
    const Case cases[] = {
        {{756, 950}, true}, {{757, 949}, true}, {{758, 952}, true}, {{758.5, 950}, false}, {{756, 947.5}, false},
    };
    for (const Case& c : cases) {
        WindowLayoutSizeRecords records;
        records.remember(1, {1000, 700}, {756, 950});
        EXPECT_EQ(records.restorableSize(1, c.current).has_value(), c.restorable) << c.current.width() << "x" << c.current.height();
    }
    // A layout that left the size as it was offers no restore.
    WindowLayoutSizeRecords unchanged;
    unchanged.remember(1, {756, 950}, {757, 950});
    EXPECT_FALSE(unchanged.restorableSize(1, {757, 950}));
}

TEST(WindowLayoutSizeRecords, TheTableIsEmptiedWhenItHoldsMoreThanTwoHundred)
{
    WindowLayoutSizeRecords records;
    for (quint32 id = 1; id <= 201; ++id)
        records.remember(id, {100, 100}, {200, 200});
    EXPECT_EQ(records.count(), 201);
    records.remember(500, {300, 300}, {400, 400});
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(records.record(500), (WindowLayoutSizeRecord{{300, 300}, {400, 400}}));
}

TEST(WindowLayoutFit, RestoredAndOwnFramesStayInsideTheVisibleFrame)
{
    const QRectF visible(0, 0, 1512, 950);
    struct Case {
        const char* name;
        QRectF result;
        QRectF expected;
    };
    const Case cases[] = {
        {"centred on the window", WindowLayoutFit::centred({0, 0, 756, 950}, {1000, 700}, visible), {0, 125, 1000, 700}},
        {"cut to the visible frame", WindowLayoutFit::centred({0, 0, 756, 950}, {2000, 1200}, visible), {0, 0, 1512, 950}},
        {"halves away from zero", WindowLayoutFit::centred({100, 100, 301, 301}, {300, 300}, visible), {101, 101, 300, 300}},
        {"minimum width wins", WindowLayoutFit::withinLimits({0, 0, 756, 950}, {800, 0}, {5000, 5000}, visible), {0, 0, 800, 950}},
        {"maximum height wins", WindowLayoutFit::withinLimits({756, 0, 756, 950}, {0, 0}, {5000, 600}, visible), {756, 175, 756, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

} // namespace
} // namespace quaymark
