#include "Models/BrowserTabQuickLinkPolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(BrowserTabQuickLinkPolicy, WebURLTakesOnlyTrimmedTextWithAScheme)
{
    struct Case {
        std::optional<QString> text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("  \n"), std::nullopt},
        {QStringLiteral("  example.com  "), std::nullopt},
        {QStringLiteral("https://example.com/a?b=1 "), QStringLiteral("https://example.com/a?b=1")},
        {QStringLiteral("\tmailto:someone@example.com\n"), QStringLiteral("mailto:someone@example.com")},
        {QStringLiteral("http://exa mple.com"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        const auto url = BrowserTabQuickLinkPolicy::webURL(c.text);
        ASSERT_EQ(url.has_value(), c.expected.has_value());
        if (url) {
            EXPECT_EQ(url->toString(), *c.expected);
        }
    }
}
