#include "Services/Browsers/Chromium/ChromeWindowTitleRefreshPolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace chrome_window_title_refresh_policy_tests {

WindowInfo chromeWindow(quint32 id, const QString& title, qint32 pid = 512)
{
    return WindowInfo{id, pid, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"), title, QRectF(0, 0, 100, 100)};
}

AccessibilityWindowDetails axWindow(std::optional<quint32> id, std::optional<QString> title, QString role = "AXWindow",
                                    QString subrole = "AXStandardWindow")
{
    AccessibilityWindowDetails details;
    details.id = id;
    details.title = std::move(title);
    details.role = std::move(role);
    details.subrole = std::move(subrole);
    return details;
}

} // namespace chrome_window_title_refresh_policy_tests

using namespace chrome_window_title_refresh_policy_tests;

TEST(ChromeWindowTitleRefreshPolicy, AnUnpairedWindowTitledLikeItsApplicationNeedsBetterTitles)
{
    struct Case {
        const char* name;
        QList<WindowInfo> windows;
        QHash<quint32, QString> known;
        bool needs;
    };
    const Case cases[] = {
        {"one window only", {chromeWindow(1, "Google Chrome")}, {}, false},
        {"a generic title among two", {chromeWindow(1, "Docs"), chromeWindow(2, "Google Chrome")}, {}, true},
        {"in any case, with invisible marks", {chromeWindow(1, "Docs"), chromeWindow(2, QString::fromUtf16(u"\u200Bgoogle CHROME "))}, {}, true},
        {"the generic window is already paired", {chromeWindow(1, "Docs"), chromeWindow(2, "Google Chrome")}, {{2, "20"}}, false},
        {"page titles only", {chromeWindow(1, "Docs"), chromeWindow(2, "Google Chrome Help")}, {}, false},
        {"no windows", {}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChromeWindowTitleRefreshPolicy::needsRefresh(c.windows, c.known), c.needs) << c.name;
}

TEST(ChromeWindowTitleRefreshPolicy, StandardAccessibilityWindowsLendTheirTrimmedTitles)
{
    const QList<WindowInfo> windows{chromeWindow(1, "Google Chrome"), chromeWindow(2, "Google Chrome"),
                                    chromeWindow(3, "Google Chrome"), chromeWindow(4, "Mail"), chromeWindow(5, "Google Chrome", 600)};
    QHash<qint32, AccessibilityWindowInventoryResult> inventories;
    inventories.insert(512, AccessibilityWindowInventoryResult::verified({
                                axWindow(1, QStringLiteral("  Docs \n")),
                                axWindow(2, QStringLiteral("Save As"), "AXWindow", "AXDialog"),
                                axWindow(3, QStringLiteral("   ")),
                                axWindow(4, QStringLiteral("Mail")),
                                axWindow(std::nullopt, QStringLiteral("No number")),
                                axWindow(1, QStringLiteral("Docs later")), // a later entry wins
                                axWindow(5, QStringLiteral("Other process")),
                            }));
    inventories.insert(600, AccessibilityWindowInventoryResult::unavailable());

    const QList<WindowInfo> replaced = ChromeWindowTitleRefreshPolicy::replacingGenericTitles(windows, inventories);
    QStringList titles;
    for (const WindowInfo& window : replaced)
        titles << window.title;
    EXPECT_EQ(titles, (QStringList{"Docs later", "Google Chrome", "Google Chrome", "Mail", "Google Chrome"}));
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(replaced[i].id, windows[i].id);
        EXPECT_EQ(replaced[i].ownerPID, windows[i].ownerPID);
        EXPECT_EQ(replaced[i].frame, windows[i].frame);
    }
}
