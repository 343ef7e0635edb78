#include "Services/AppLibrary/Drawer/ApplicationDrawerIconSizeQuickChoice.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerNewAppPolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(ApplicationDrawerNewAppPolicy, NewWhenInstalledWithinThirtyDaysAndNeverUsed)
{
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
    LaunchpadAppInfo app;
    app.id = QStringLiteral("bundle:org.example.editor");
    app.name = QStringLiteral("Editor");
    app.bundleIdentifier = QStringLiteral("org.example.editor");
    app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.example.editor.desktop"));
    app.installedAt = now.addDays(-1);
    EXPECT_TRUE(ApplicationDrawerNewAppPolicy::isNew(app, now));

    struct Case {
        const char* name;
        std::function<void(LaunchpadAppInfo&)> change;
        bool isNew;
    };
    const Case cases[] = {
        {"a system bundle identifier", [](LaunchpadAppInfo& a) { a.bundleIdentifier = QStringLiteral("com.apple.Safari"); }, false},
        {"a system path", [](LaunchpadAppInfo& a) { a.appURL = QUrl::fromLocalFile(QStringLiteral("/System/Applications/X.app")); },
         false},
        {"used once", [&](LaunchpadAppInfo& a) { a.lastUsedAt = now; }, false},
        {"no install date", [](LaunchpadAppInfo& a) { a.installedAt.reset(); }, false},
        {"installed exactly 30 days ago", [&](LaunchpadAppInfo& a) { a.installedAt = now.addSecs(-2592000); }, false},
        {"installed a second less than 30 days ago", [&](LaunchpadAppInfo& a) { a.installedAt = now.addSecs(-2591999); }, true},
        {"installed in the future", [&](LaunchpadAppInfo& a) { a.installedAt = now.addDays(2); }, true},
    };
    for (const Case& c : cases) {
        LaunchpadAppInfo changed = app;
        c.change(changed);
        EXPECT_EQ(ApplicationDrawerNewAppPolicy::isNew(changed, now), c.isNew) << c.name;
    }
}

TEST(ApplicationDrawerIconSizeQuickChoice, OffersThreeSizesAndMarksTheNearestToTheClampedSetting)
{
    using namespace ApplicationDrawerIconSizeQuickChoices;
    using Choice = ApplicationDrawerIconSizeQuickChoice;
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(iconSize(all[0]), 48);
    EXPECT_EQ(iconSize(all[1]), 60);
    EXPECT_EQ(iconSize(all[2]), 72);
    EXPECT_EQ(title(Choice::small), QStringLiteral("Small"));
    EXPECT_EQ(title(Choice::normal), QStringLiteral("Default"));
    EXPECT_EQ(title(Choice::large), QStringLiteral("Large"));
    EXPECT_EQ(menuTitle(), QStringLiteral("Icon Size"));
    const std::pair<double, std::optional<Choice>> cases[] = {
        {60, Choice::normal}, {59.51, Choice::normal}, {60.49, Choice::normal}, {59.5, std::nullopt},
        {60.5, std::nullopt}, {100, Choice::large},    {10, Choice::small},     {54, std::nullopt},
    };
    for (const auto& [setting, selected] : cases)
        for (const Choice choice : all)
            EXPECT_EQ(isSelected(choice, setting), selected == choice) << setting << " " << int(choice);
}
