#include "Services/Apps/SkyLightSpaceAPI.hpp"

#include "Platform/Workspace/WindowServer.hpp"

#include <algorithm>

namespace quaymark {

SkyLightSpaceAPI::SkyLightSpaceAPI(std::shared_ptr<const platform::WindowServer> windowServer)
    : m_windowServer(std::move(windowServer))
{
}

std::optional<SkyLightSpaceSnapshot> SkyLightSpaceAPI::snapshot(const QSet<quint32>& windowIDs) const
{
    if (!m_windowServer)
        return std::nullopt;
    const QList<platform::Space> spaces = m_windowServer->spaces();

    SkyLightSpaceSnapshot result;
    QList<quint32> displays;
    QSet<quint64> allSpaceIDs;
    for (const platform::Space& space : spaces) {
        if (!displays.contains(space.displayId))
            displays.append(space.displayId);
        allSpaceIDs.insert(space.id);
        if (space.type == platform::SpaceType::Fullscreen)
            result.fullscreenSpaceIDs.insert(space.id);
    }
    for (const quint32 display : std::as_const(displays)) {
        if (const auto current = m_windowServer->currentSpace(display))
            result.activeSpaceIDs.insert(*current);
    }
    if (result.activeSpaceIDs.isEmpty())
        return std::nullopt;

    QList<quint32> ordered(windowIDs.cbegin(), windowIDs.cend());
    std::sort(ordered.begin(), ordered.end());
    for (const quint32 number : std::as_const(ordered)) {
        const auto window = m_windowServer->window(number);
        if (!window)
            result.spacesByWindowID.insert(number, {});
        else if (window->space == 0) // shown on every Space
            result.spacesByWindowID.insert(number, allSpaceIDs);
        else
            result.spacesByWindowID.insert(number, {window->space});
    }
    return result;
}

} // namespace quaymark
