#include "Services/LaunchAtLoginService.hpp"

#include <gtest/gtest.h>

#include <QStringList>

using namespace quaymark;

namespace {

struct RecordingLoginItems final : platform::LoginItems {
    QStringList calls;
    std::optional<platform::LoginItemError> failure;
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return record("register"); }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return record("unregister"); }
    std::expected<void, platform::LoginItemError> record(const QString& call)
    {
        calls << call;
        if (failure)
            return std::unexpected(*failure);
        return {};
    }
};

TEST(LaunchAtLoginService, RegistersOrUnregistersAndHandsTheErrorBack)
{
    RecordingLoginItems items;
    EXPECT_TRUE(LaunchAtLoginService::setEnabled(items, true).has_value());
    EXPECT_TRUE(LaunchAtLoginService::setEnabled(items, false).has_value());
    items.failure = platform::LoginItemError{QStringLiteral("not allowed")};
    const auto result = LaunchAtLoginService::setEnabled(items, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, QStringLiteral("not allowed"));
    EXPECT_EQ(items.calls, (QStringList{"register", "unregister", "unregister"}));
}

} // namespace
