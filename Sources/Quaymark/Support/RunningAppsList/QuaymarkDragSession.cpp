#include "Support/RunningAppsList/QuaymarkDragSession.hpp"

namespace quaymark {

QuaymarkDragSession& QuaymarkDragSession::shared()
{
    static auto* session = new QuaymarkDragSession;
    return *session;
}

void QuaymarkDragSession::publishLaunchpadAppDrag(const LaunchpadAppDragPayload& payload)
{
    const bool wasPublished = m_payload.has_value();
    m_payload = payload;
    if (!wasPublished && beginAppDrag)
        beginAppDrag();
    Q_EMIT launchpadAppPayloadChanged();
}

void QuaymarkDragSession::finishLaunchpadAppDrag()
{
    if (!m_payload)
        return;
    m_payload.reset();
    if (endAppDrag)
        endAppDrag();
    Q_EMIT launchpadAppPayloadChanged();
}

} // namespace quaymark
