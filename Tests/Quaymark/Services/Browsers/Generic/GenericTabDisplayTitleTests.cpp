#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct Case {
    QString input;
    QString output;
};

TEST(GenericTabDisplayTitle, CleanedCutsMemoryUsageTails)
{
    const std::vector<Case> cases{
        {"Inbox - Memory usage - 120 MB", "Inbox"},
        {"Inbox - Memory usage - high", "Inbox - Memory usage - high"}, // no numeral
        {"Inbox - memory usage 12", "Inbox - memory usage 12"},         // no unit
        {QString::fromUtf8("Inbox \u00b7 \u5185\u5b58\u5360\u7528 45%"), "Inbox"},
        {QString::fromUtf8("Report \u2013 memory use: 3.2 GB \u2013 Sleeping"), "Report"},
        {"Docs - Tab group Work - Memory footprint 1 GB", "Docs"},
        {"Mail - Sleeping - Memory usage 3 kb", "Mail"},
        {"Docs - Sheets - Sleeping - Memory usage 3 kb", "Docs - Sheets"},
        {"Memory usage 30 MB", "Memory usage 30 MB"}, // nothing before the tail
        {"  Inbox - Sleeping  ", "Inbox - Sleeping"}, // no memory tail: only trimmed
        {" \n\t ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericTabDisplayTitle::cleaned(c.input), c.output) << c.input.toStdString();
}

TEST(GenericTabDisplayTitle, SleepStateNeedsTheWholeTail)
{
    const std::vector<Case> cases{
        {"Inbox - Sleeping", "Inbox"},
        {"Sleeping - Sleeping", "Sleeping"},
        {" - sleep", " - sleep"},
        {"Inbox - Sleeping soon", "Inbox - Sleeping soon"},
        {QString::fromUtf8("\u90ae\u4ef6\uff5c\u5df2\u4f11\u7720"), QString::fromUtf8("\u90ae\u4ef6")},
        {"Inbox | SUSPENDED", "Inbox"},
        // Only the text after the last separator is the state.
        {"Docs - Sheets - Sleeping", "Docs - Sheets"},
        {"Sleeping - Docs - Sleeping", "Sleeping - Docs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericTabDisplayTitle::removingTrailingSleepState(c.input), c.output) << c.input.toStdString();
}

TEST(GenericTabDisplayTitle, TabGroupStateIsFoundByContainment)
{
    const std::vector<Case> cases{
        {"Docs - Part of Tab group Research", "Docs"},
        {"A - B | tab group", "A"}, // the last " - " is tried before " | "
        {QString::fromUtf8("Docs \u2014 \u5206\u9801\u7fa4\u7d44 A"), "Docs"},
        {"Docs - Research", "Docs - Research"},
        // Cut at the last separator, not the first: the earlier parts are the page's own title.
        {"Docs - Research - Tab group Work", "Docs - Research"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericTabDisplayTitle::removingTrailingTabGroupState(c.input), c.output) << c.input.toStdString();
}

} // namespace
