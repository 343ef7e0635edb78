#include "Services/Accessibility/SystemWindowTitlePolicy.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(WindowTitleCleaning, RemovesInvisiblesAndTheLastAppSuffix)
{
    struct Case {
        QString raw;
        QString app;
        std::optional<QString> cleaned;
    };
    const std::vector<Case> cases{
        {"Quarterly plan - Pages", "Pages", QString("Quarterly plan")},
        {"Quarterly plan - PAGES", "Pages", QString("Quarterly plan")},
        {"A - Pages - B - Pages - extra", "Pages", QString("A - Pages - B")},
        {"Notes - Pagesmith", "Pages", QString("Notes")}, // the name need not end the title
        {QString::fromUtf8("\u200B\u202Ereport\u2069\t"), "Pages", QString("report")},
        {QString::fromUtf8(" \u200B\u0007\uFEFF "), "Pages", std::nullopt},
        {"- Pages", "Pages", QString("- Pages")}, // no space before the dash
        {" - Pages", "Pages", QString("- Pages")}, // trimmed before the search
        {"", "Pages", std::nullopt},
        {QString::fromUtf8("Caf\u00e9 \U0001F600"), "Pages", QString::fromUtf8("Caf\u00e9 \U0001F600")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemWindowTitlePolicy::cleanWindowTitle(c.raw, c.app), c.cleaned) << c.raw.toStdString();
}

TEST(PreferredWindows, TitledWindowsAndUntitledOnesWithAnAccessibilityTitle)
{
    const std::vector<SystemWindowTitleCandidate> mixed{{1, "Doc"}, {2, ""}, {3, "  "}};
    EXPECT_EQ(SystemWindowTitlePolicy::preferredWindowIDs(mixed, {}), (QSet<quint32>{1}));
    EXPECT_EQ(SystemWindowTitlePolicy::preferredWindowIDs(mixed, {{2, "Inspector"}, {3, " "}}), (QSet<quint32>{1, 2}));

    // With no window-server title at all, every window is preferred and accessibility is not consulted.
    const std::vector<SystemWindowTitleCandidate> untitled{{4, ""}, {5, ""}};
    EXPECT_EQ(SystemWindowTitlePolicy::preferredWindowIDs(untitled, {{4, "X"}}), (QSet<quint32>{4, 5}));
    EXPECT_TRUE(SystemWindowTitlePolicy::preferredWindowIDs({}, {}).isEmpty());
}

} // namespace
