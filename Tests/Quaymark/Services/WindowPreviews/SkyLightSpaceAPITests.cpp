#include "Services/Apps/SkyLightSpaceAPI.hpp"

#include "Platform/Workspace/WindowServer.hpp"

#include <gtest/gtest.h>

namespace quaymark::sky_light_space_tests {

using platform::Space;
using platform::SpaceType;

// A window server with fixed Spaces, current Spaces and windows.
class SpacesWindowServer final : public platform::WindowServer {
public:
    QList<Space> spaceList;
    QHash<quint32, quint64> current;
    QHash<quint32, quint64> windowSpaces;
    mutable QList<quint32> asked;

    std::optional<QList<platform::WindowServerWindow>> windowList(platform::WindowListOptions) const override { return {}; }
    std::optional<platform::WindowServerWindow> window(quint32 number) const override
    {
        asked.append(number);
        if (!windowSpaces.contains(number))
            return std::nullopt;
        platform::WindowServerWindow w;
        w.number = number;
        w.space = windowSpaces.value(number);
        return w;
    }
    QList<Space> spaces() const override { return spaceList; }
    std::optional<quint64> currentSpace(quint32 display) const override
    {
        return current.contains(display) ? std::optional(current.value(display)) : std::nullopt;
    }
};

std::shared_ptr<SpacesWindowServer> twoDisplays()
{
    auto server = std::make_shared<SpacesWindowServer>();
    server->spaceList = {{1, 1, SpaceType::User}, {2, 1, SpaceType::User}, {3, 2, SpaceType::User}, {4, 2, SpaceType::Fullscreen}};
    server->current = {{1, 1}, {2, 3}};
    server->windowSpaces = {{10, 2}, {11, 0}, {12, 4}};
    return server;
}

TEST(SkyLightSpaceAPITests, SnapshotOfShownSpacesWindowSpacesAndFullScreenSpaces)
{
    const auto server = twoDisplays();
    const SkyLightSpaceAPI api(server);
    const auto snapshot = api.snapshot({12, 99, 10, 11});
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->activeSpaceIDs, (QSet<quint64>{1, 3}));
    EXPECT_EQ(snapshot->fullscreenSpaceIDs, (QSet<quint64>{4}));
    const QHash<quint32, QSet<quint64>> expected{{10, {2}}, {11, {1, 2, 3, 4}}, {12, {4}}, {99, {}}};
    EXPECT_EQ(snapshot->spacesByWindowID, expected);
    EXPECT_EQ(server->asked, (QList<quint32>{10, 11, 12, 99})); // one query per window, ascending
}

TEST(SkyLightSpaceAPITests, EdgeCasesOfTheDisplays)
{
    const struct {
        const char* name;
        std::function<void(SpacesWindowServer&)> change;
        std::optional<QSet<quint64>> active; // none: no snapshot
    } cases[] = {
        {"both displays show the same Space", [](SpacesWindowServer& s) { s.current = {{1, 2}, {2, 2}}; }, QSet<quint64>{2}},
        {"one display without a current Space", [](SpacesWindowServer& s) { s.current = {{2, 3}}; }, QSet<quint64>{3}},
        {"no display shows a Space", [](SpacesWindowServer& s) { s.current.clear(); }, std::nullopt},
        {"no Spaces at all", [](SpacesWindowServer& s) { s.spaceList.clear(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        auto server = twoDisplays();
        c.change(*server);
        const auto snapshot = SkyLightSpaceAPI(server).snapshot({});
        ASSERT_EQ(snapshot.has_value(), c.active.has_value()) << c.name;
        if (snapshot) {
            EXPECT_EQ(snapshot->activeSpaceIDs, *c.active) << c.name;
            EXPECT_TRUE(snapshot->spacesByWindowID.isEmpty()) << c.name;
        }
    }
    EXPECT_FALSE(SkyLightSpaceAPI(nullptr).snapshot({1}).has_value());
}

} // namespace quaymark::sky_light_space_tests
