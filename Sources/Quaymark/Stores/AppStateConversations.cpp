#include "Stores/AppState.hpp"

#include "Stores/AppStateTasks.hpp"

#include <QPointer>

namespace quaymark {

void AppState::refreshAIConversations(const QString& bundleIdentifier)
{
    if (!isPanelShown() || !m_env.seams.conversations)
        return;
    using Assistant = ConversationsSeam::Assistant;
    static const QHash<QString, Assistant> assistants = {
        {QStringLiteral("com.openai.dived"), Assistant::Dived},
        {QStringLiteral("com.anthropic.claudefordesktop"), Assistant::Claude},
        {QStringLiteral("com.tencent.workbuddy.mac"), Assistant::WorkBuddy},
        {QStringLiteral("com.deepseek.dsh"), Assistant::DSH},
    };
    const auto found = assistants.constFind(bundleIdentifier);
    if (found != assistants.constEnd())
        m_env.seams.conversations->refreshSidebar(*found, m_apps.runningApps, false);
}

void AppState::aiConversationPanelDidShow()
{
    m_conversations.lastDivedSidebarRefreshAt = QDateTime();
    m_conversations.lastClaudeSidebarRefreshAt = QDateTime();
    m_conversations.lastWorkBuddySidebarRefreshAt = QDateTime();
    m_conversations.lastDSHSidebarRefreshAt = QDateTime();
    QPointer<AppState> self(this);
    // The check after the wait decides: a panel hidden meanwhile refreshes nothing.
    m_env.scheduler->after(Duration(250), this, [self] {
        if (!self || !self->isPanelShown())
            return;
        self->refreshAllSidebars(self->m_apps.runningApps, false);
    });
}

void AppState::aiConversationPanelDidHide()
{
    if (const auto& conversations = m_env.seams.conversations)
        conversations->watch({});
}

} // namespace quaymark
