#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipTitlePolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

LaunchpadAppInfo tooltipApp(const QString& name, const QStringList& searchNames = {})
{
    LaunchpadAppInfo app;
    app.id = QStringLiteral("bundle:") + name;
    app.name = name;
    app.searchNames = searchNames;
    return app;
}

} // namespace

TEST(ApplicationDrawerTooltipTitlePolicy, AddsTheChineseSearchNameAndTheAlias)
{
    using ApplicationDrawerTooltipTitlePolicy::title;
    const LaunchpadAppInfo wechat = tooltipApp(QStringLiteral("WeChat"), {QStringLiteral("Weixin"), QStringLiteral("微信")});
    struct Case {
        const char* name;
        LaunchpadAppInfo app;
        std::optional<QString> displayName;
        std::optional<QString> alias;
        bool prefersChinese;
        QString title;
    };
    const Case cases[] = {
        {"English interface, no alias", wechat, std::nullopt, std::nullopt, false, QStringLiteral("WeChat")},
        {"Chinese interface adds the Chinese search name", wechat, std::nullopt, std::nullopt, true,
         QStringLiteral("WeChat (微信)")},
        {"search name and alias two spaces apart", wechat, std::nullopt, QStringLiteral(" wx "), true,
         QStringLiteral("WeChat (微信  wx)")},
        {"an alias holding the search name stands alone", wechat, std::nullopt, QStringLiteral("微信 wx"), true,
         QStringLiteral("WeChat (微信 wx)")},
        {"an alias of spaces is ignored", wechat, std::nullopt, QStringLiteral("   "), false, QStringLiteral("WeChat")},
        {"the alias in an English interface", wechat, std::nullopt, QStringLiteral("chat"), false, QStringLiteral("WeChat (chat)")},
        {"a Chinese name gets no search name", tooltipApp(QStringLiteral("微信"), {QStringLiteral("微信 Mac")}), std::nullopt,
         std::nullopt, true, QStringLiteral("微信")},
        {"the display name given wins", wechat, QStringLiteral("WeChat Beta"), std::nullopt, false, QStringLiteral("WeChat Beta")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(title(c.app, c.displayName, c.alias, c.prefersChinese), c.title) << c.name;
}

TEST(ApplicationDrawerTooltipTimeFormatter, PicksTheUnitByElapsedWholeSeconds)
{
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
    using ApplicationDrawerTooltipTimeFormatter::text;
    using Kind = ApplicationDrawerTooltipTimeKind;
    const std::tuple<qint64, Kind, const char*> cases[] = {
        {59, Kind::used, "Used just now"},
        {-3600, Kind::installed, "Installed just now"},
        {60, Kind::used, "Used 1 minutes ago"},
        {3599, Kind::installed, "Installed 59 minutes ago"},
        {3600, Kind::used, "Used 1 hours ago"},
        {86399, Kind::used, "Used 23 hours ago"},
        {86400, Kind::installed, "Installed 1 days ago"},
        {40 * 86400 + 5, Kind::used, "Used 40 days ago"},
    };
    for (const auto& [secondsAgo, kind, expected] : cases)
        EXPECT_EQ(text(now.addSecs(-secondsAgo), kind, now), QString::fromUtf8(expected)) << secondsAgo;
    // Fractions of a second are cut off: 59.9 s is still "just now".
    EXPECT_EQ(text(now.addMSecs(-59900), Kind::used, now), QStringLiteral("Used just now"));
    EXPECT_EQ(text(std::nullopt, Kind::used, now), std::nullopt);
}
