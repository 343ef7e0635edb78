#include "Services/WindowPreviews/WindowPreviewSkyLightWindowAPI.hpp"

#include "Platform/Workspace/WindowServer.hpp"

#include <QSet>

namespace quaymark {

WindowPreviewSkyLightWindowAPI::WindowPreviewSkyLightWindowAPI(std::shared_ptr<const platform::WindowServer> windowServer)
    : m_windowServer(std::move(windowServer))
{
}

QList<quint64> WindowPreviewSkyLightWindowAPI::uniqueSpaceIDs(const QList<platform::Space>& spaces)
{
    QList<quint64> result;
    QSet<quint64> seen;
    for (const platform::Space& space : spaces) {
        if (!seen.contains(space.id)) {
            seen.insert(space.id);
            result.append(space.id);
        }
    }
    return result;
}

std::optional<BrowserWindowInventoryCandidate> WindowPreviewSkyLightWindowAPI::candidate(const platform::WindowServerWindow& window)
{
    if (window.layer != 0 || window.ownerPid <= 0)
        return std::nullopt;
    return BrowserWindowInventoryCandidate{window.number,      window.ownerPid,  window.title.value_or(QString()),
                                           window.bounds,      window.isOnScreen, window.alpha};
}

std::optional<WindowPreviewWindowList> WindowPreviewSkyLightWindowAPI::copyWindowList() const
{
    if (!m_windowServer)
        return std::nullopt;
    const QList<quint64> spaceIDs = uniqueSpaceIDs(m_windowServer->spaces());
    if (spaceIDs.isEmpty())
        return std::nullopt;
    const auto listed = m_windowServer->windowNumbers(spaceIDs);
    if (!listed)
        return std::nullopt;
    QList<quint32> numbers;
    QSet<quint32> seen;
    numbers.reserve(listed->size());
    for (const quint32 number : *listed) {
        if (!seen.contains(number)) {
            seen.insert(number);
            numbers.append(number);
        }
    }

    WindowPreviewWindowList list;
    list.coversAllSpaces = true;
    if (const auto states = m_windowServer->windowStates(numbers)) {
        QHash<quint32, WindowPreviewWindowServerState> converted;
        converted.reserve(states->size());
        for (auto it = states->cbegin(); it != states->cend(); ++it)
            converted.insert(it.key(), {it->level, it->spaceTypeMask, it->tags});
        list.statesByWindowID = std::move(converted);
    }

    // A later description of the same number replaces an earlier one.
    QHash<quint32, platform::WindowServerWindow> described;
    const QList<platform::WindowServerWindow> descriptions = m_windowServer->windowDescriptions(numbers);
    described.reserve(descriptions.size());
    for (const platform::WindowServerWindow& window : descriptions)
        described.insert(window.number, window);
    list.windows.reserve(numbers.size());
    for (const quint32 number : std::as_const(numbers)) {
        const auto it = described.constFind(number);
        if (it == described.cend())
            continue;
        if (auto accepted = candidate(*it))
            list.windows.append(std::move(*accepted));
    }
    return list;
}

} // namespace quaymark
