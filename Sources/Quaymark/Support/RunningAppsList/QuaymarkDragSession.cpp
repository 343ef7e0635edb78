#include "Support/RunningAppsList/QuaymarkDragSession.hpp"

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

} // namespace quaymark
