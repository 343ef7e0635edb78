#include "Services/QuickSwitches/KeyboardScreenCleanModeService.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quaymark {
namespace {

// A session that starts at once (or fails as told) and ends when torn down.
class FakeCleanModeSession final : public KeyboardScreenCleanModeSessionManaging {
public:
    explicit FakeCleanModeSession(std::function<void()> onEnd)
        : onEnd(std::move(onEnd))
    {
    }
    bool isActive() const override { return active; }
    QCoro::Task<std::expected<void, ScreenAwakeError>> start() override
    {
        ++starts;
        if (failure)
            co_return std::unexpected(*failure);
        active = true;
        co_return std::expected<void, ScreenAwakeError>{};
    }
    void tearDown(bool shouldNotify) override
    {
        active = false;
        if (shouldNotify && onEnd)
            onEnd();
    }

    std::function<void()> onEnd;
    std::optional<ScreenAwakeError> failure;
    bool active = false;
    int starts = 0;
};

class KeyboardScreenCleanModeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        notifications.observe(veroVavoroExternalStateDidChange, &context, [this](const Notification&) { ++posted; });
    }
    std::unique_ptr<KeyboardScreenCleanModeService> make()
    {
        KeyboardScreenCleanModeService::Dependencies dependencies;
        dependencies.isAccessibilityTrusted = [this] {
            ++trustChecks;
            return trusted;
        };
        dependencies.requestAccessibility = [this] {
            ++accessibilityRequests;
            return false;
        };
        dependencies.confirmStart = [this]() -> QCoro::Task<bool> {
            ++confirmations;
            co_return confirms;
        };
        dependencies.makeSession = [this](std::function<void()> onEnd) {
            auto session = std::make_shared<FakeCleanModeSession>(std::move(onEnd));
            session->failure = sessionFailure;
            made = session;
            return session;
        };
        return std::make_unique<KeyboardScreenCleanModeService>(std::move(dependencies), &notifications);
    }

    NotificationCenter notifications;
    QObject context;
    int posted = 0;
    bool trusted = true;
    bool confirms = true;
    std::optional<ScreenAwakeError> sessionFailure;
    int trustChecks = 0;
    int accessibilityRequests = 0;
    int confirmations = 0;
    std::weak_ptr<FakeCleanModeSession> made;
};

TEST_F(KeyboardScreenCleanModeServiceTest, StartingAsksInOrderAndStopsAtTheFirstNo)
{
    struct Case {
        const char* what;
        bool confirms;
        bool trusted;
        std::optional<ScreenAwakeError> failure;
        int trustChecks;
        int accessibilityRequests;
        bool sessionMade;
        bool enabled;
    };
    const ScreenAwakeError noDisplay{ScreenAwakeError::Kind::unsupported, QStringLiteral("No display is available.")};
    const Case cases[] = {
        {"cancelled: the trust is not even asked", false, true, {}, 0, 0, false, false},
        {"not trusted: the guidance, no error", true, false, {}, 1, 1, false, false},
        {"the session fails: its error", true, true, noDisplay, 1, 0, true, false},
        {"all well", true, true, {}, 1, 0, true, true},
    };
    for (const Case& c : cases) {
        confirms = c.confirms;
        trusted = c.trusted;
        sessionFailure = c.failure;
        trustChecks = accessibilityRequests = posted = 0;
        made.reset();
        auto service = make();
        const auto started = QCoro::waitFor(service->startIfPossible());
        EXPECT_EQ(started.has_value(), !c.failure) << c.what;
        if (c.failure && !started) {
            EXPECT_EQ(started.error(), *c.failure) << c.what;
        }
        EXPECT_EQ(trustChecks, c.trustChecks) << c.what;
        EXPECT_EQ(accessibilityRequests, c.accessibilityRequests) << c.what;
        EXPECT_EQ(service->isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(bool(service->session()), c.enabled) << c.what;
        EXPECT_EQ(posted, 1) << c.what;
        // Only the service holds the session.
        if (!c.enabled) {
            EXPECT_TRUE(made.expired()) << c.what;
        }
    }
}

TEST_F(KeyboardScreenCleanModeServiceTest, OnWhileActiveDoesNothing)
{
    auto service = make();
    ASSERT_TRUE(QCoro::waitFor(service->startIfPossible()).has_value());
    const auto first = service->session();
    ASSERT_TRUE(QCoro::waitFor(service->startIfPossible()).has_value());
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(service->session(), first);
    EXPECT_EQ(posted, 1);
}

TEST_F(KeyboardScreenCleanModeServiceTest, EveryEndForgetsTheSessionAndPostsOnce)
{
    struct Case {
        const char* what;
        std::function<void(KeyboardScreenCleanModeService&)> end;
    };
    const Case cases[] = {
        {"the switch turned off", [](KeyboardScreenCleanModeService& service) { service.turnOff(); }},
        {"the session ends by itself (exit button, sleep)", [](KeyboardScreenCleanModeService& service) {
             const auto session = service.session();
             session->tearDown(true);
         }},
        {"the switch's seam", [](KeyboardScreenCleanModeService& service) { (void)QCoro::waitFor(service.setEnabled(false)); }},
    };
    for (const Case& c : cases) {
        posted = 0;
        auto service = make();
        ASSERT_TRUE(QCoro::waitFor(service->setEnabled(true)).has_value()) << c.what;
        ASSERT_TRUE(service->isEnabled()) << c.what;
        c.end(*service);
        EXPECT_FALSE(service->isEnabled()) << c.what;
        EXPECT_FALSE(service->session()) << c.what;
        EXPECT_TRUE(made.expired()) << c.what;
        EXPECT_EQ(posted, 2) << c.what;
    }
}

TEST_F(KeyboardScreenCleanModeServiceTest, OffWithoutASessionOnlyPosts)
{
    auto service = make();
    service->turnOff();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(confirmations, 0);
}

} // namespace
} // namespace quaymark
