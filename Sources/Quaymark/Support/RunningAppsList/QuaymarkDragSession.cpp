#include "Support/RunningAppsList/QuaymarkDragSession.hpp"

#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"

#include <QMimeData>

namespace quaymark {

QuaymarkDragSession& QuaymarkDragSession::shared()
{
    static auto* session = new QuaymarkDragSession;
    return *session;
}

void QuaymarkDragSession::publishLaunchpadAppDrag(const LaunchpadAppDragPayload& payload)
{
    if (beginAppDrag)
        beginAppDrag();
    m_payload = payload;
    Q_EMIT launchpadAppPayloadChanged();
}

void QuaymarkDragSession::finishLaunchpadAppDrag()
{
    if (!m_payload)
        return;
    m_payload.reset();
    Q_EMIT launchpadAppPayloadChanged();
    if (endAppDrag)
        endAppDrag();
}

std::optional<LaunchpadAppDragPayload> QuaymarkDragSession::acceptedLaunchpadAppDrop(const QMimeData& data) const
{
    if (!m_payload || !data.hasFormat(QuaymarkPasteboardTypes::launchpadApp))
        return std::nullopt;
    const std::optional<LaunchpadAppDragPayload> carried =
        LaunchpadAppDragPayload::fromDragTextBytes(data.data(QuaymarkPasteboardTypes::launchpadApp));
    if (!carried || *carried != *m_payload)
        return std::nullopt;
    return m_payload;
}

} // namespace quaymark
