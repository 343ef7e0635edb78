#include "Services/Conversations/ConversationPreview.hpp"

namespace quaymark {

QString toRaw(ConversationPreviewKind kind)
{
    switch (kind) {
    case ConversationPreviewKind::claude: return QStringLiteral("claude");
    case ConversationPreviewKind::dived: return QStringLiteral("dived");
    case ConversationPreviewKind::workBuddy: return QStringLiteral("workBuddy");
    case ConversationPreviewKind::dsh: return QStringLiteral("dsh");
    }
    return {};
}

QString ConversationPreview::identity() const
{
    if (const auto* thread = std::get_if<Thread>(&source))
        return QStringLiteral("thread:") + thread->thread.id;
    if (const auto* note = std::get_if<Note>(&source))
        return QStringLiteral("notion:") + note->entry.id.toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("closedTab:") + std::get<ClosedTab>(source).entry.url;
}

std::optional<QDateTime> ConversationPreview::updatedAt() const
{
    if (const auto* thread = std::get_if<Thread>(&source))
        return thread->thread.updatedAt;
    if (const auto* note = std::get_if<Note>(&source))
        return note->entry.editedAt;
    return std::nullopt;
}

bool ConversationPreview::operator==(const ConversationPreview& other) const
{
    const bool sameIcon = icon.has_value() == other.icon.has_value() && (!icon || icon->cacheKey() == other.icon->cacheKey());
    return source == other.source && sameIcon && projectName == other.projectName;
}

} // namespace quaymark
