#include "Services/WindowPreviews/WindowPreviewSkyLightWindowAPI.hpp"

#include "Platform/Workspace/WindowServer.hpp"

#include <gtest/gtest.h>

namespace quaymark::window_preview_sky_light_window_api_tests {

using platform::Space;
using platform::SpaceType;
using platform::WindowServerState;
using platform::WindowServerWindow;

// A window server that lists fixed numbers across Spaces and describes fixed windows.
class ListingWindowServer final : public platform::WindowServer {
public:
    QList<Space> spaceList{{1, 1, SpaceType::User}, {2, 1, SpaceType::User}, {2, 2, SpaceType::User}, {3, 2, SpaceType::Fullscreen}};
    std::optional<QList<quint32>> numbers = QList<quint32>{10, 11, 10, 12, 13, 14};
    std::optional<QHash<quint32, WindowServerState>> states = QHash<quint32, WindowServerState>{{10, {0, 1, 1}}, {12, {0, 0x20, 1}}};
    QHash<quint32, WindowServerWindow> described;
    mutable QList<quint64> askedSpaces;
    mutable QList<quint32> askedNumbers;

    ListingWindowServer()
    {
        described.insert(10, window(10, 0, 100, QStringLiteral("Report")));
        described.insert(11, window(11, 3, 100, QStringLiteral("Palette")));
        described.insert(12, window(12, 0, 200, std::nullopt));
        described.insert(13, window(13, 0, 0, QStringLiteral("Ownerless")));
        // 14 is not described.
    }
    static WindowServerWindow window(quint32 number, int layer, qint32 pid, std::optional<QString> title)
    {
        WindowServerWindow w;
        w.number = number;
        w.layer = layer;
        w.ownerPid = pid;
        w.title = std::move(title);
        w.bounds = QRectF(number, 0, 400, 300);
        w.isOnScreen = number == 10;
        w.alpha = number == 12 ? 0.5 : 1.0;
        return w;
    }

    std::optional<QList<WindowServerWindow>> windowList(platform::WindowListOptions) const override { return std::nullopt; }
    std::optional<WindowServerWindow> window(quint32 number) const override
    {
        return described.contains(number) ? std::optional(described.value(number)) : std::nullopt;
    }
    QList<Space> spaces() const override { return spaceList; }
    std::optional<quint64> currentSpace(quint32) const override { return 1; }
    std::optional<QList<quint32>> windowNumbers(const QList<quint64>& spaceIDs) const override
    {
        askedSpaces = spaceIDs;
        return numbers;
    }
    std::optional<QHash<quint32, WindowServerState>> windowStates(const QList<quint32>& asked) const override
    {
        askedNumbers = asked;
        return states;
    }
};

TEST(WindowPreviewSkyLightWindowAPITests, ListsNormalOwnedWindowsOfEverySpaceOnceWithTheirStates)
{
    const auto server = std::make_shared<ListingWindowServer>();
    const auto list = WindowPreviewSkyLightWindowAPI(server).copyWindowList();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(server->askedSpaces, (QList<quint64>{1, 2, 3})); // Space 2 shows on two displays
    EXPECT_EQ(server->askedNumbers, (QList<quint32>{10, 11, 12, 13, 14}));
    const QList<BrowserWindowInventoryCandidate> expected{
        {10, 100, QStringLiteral("Report"), QRectF(10, 0, 400, 300), true, 1.0},
        {12, 200, QString(), QRectF(12, 0, 400, 300), false, 0.5},
    };
    EXPECT_EQ(list->windows, expected);
    const QHash<quint32, WindowPreviewWindowServerState> states{{10, {0, 1, 1}}, {12, {0, 0x20, 1}}};
    EXPECT_EQ(list->statesByWindowID, states);
    EXPECT_TRUE(list->coversAllSpaces);
}

TEST(WindowPreviewSkyLightWindowAPITests, WhatTheServerLacksDecidesTheAnswer)
{
    const struct {
        const char* name;
        std::function<void(ListingWindowServer&)> change;
        bool listed;
        bool hasStates;
    } cases[] = {
        {"no Spaces", [](ListingWindowServer& s) { s.spaceList.clear(); }, false, false},
        {"no listing across Spaces", [](ListingWindowServer& s) { s.numbers.reset(); }, false, false},
        {"no states", [](ListingWindowServer& s) { s.states.reset(); }, true, false},
        {"no windows", [](ListingWindowServer& s) { s.numbers = QList<quint32>{}; }, true, true},
    };
    for (const auto& c : cases) {
        auto server = std::make_shared<ListingWindowServer>();
        c.change(*server);
        const auto list = WindowPreviewSkyLightWindowAPI(server).copyWindowList();
        EXPECT_EQ(list.has_value(), c.listed) << c.name;
        if (list) {
            EXPECT_EQ(list->statesByWindowID.has_value(), c.hasStates) << c.name;
            EXPECT_TRUE(list->coversAllSpaces) << c.name;
        }
    }
    EXPECT_FALSE(WindowPreviewSkyLightWindowAPI(nullptr).copyWindowList().has_value());
}

} // namespace quaymark::window_preview_sky_light_window_api_tests
