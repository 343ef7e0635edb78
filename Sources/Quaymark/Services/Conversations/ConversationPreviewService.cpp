#include "Services/Conversations/ConversationPreviewService.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkRelativeTime.hpp"
#include "Services/Conversations/ConversationLastMessage.hpp"

#include <QDir>
#include <QMutexLocker>
#include <QPromise>

#include <charconv>

namespace quaymark {

namespace {

// Seconds since 1970 in the shortest decimal form that reads back to the same value, a whole
// number keeping one zero after the point.
QString previewSecondsText(const QDateTime& time)
{
    const double seconds = double(time.toMSecsSinceEpoch()) / 1000.0;
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

std::optional<ConversationPreviewDetail> ConversationPreviewService::DetailCache::value(const QString& key,
                                                                                       const QDateTime& updatedAt) const
{
    const QMutexLocker locker(&m_lock);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd() || found->first != updatedAt)
        return std::nullopt;
    return found->second;
}

void ConversationPreviewService::DetailCache::store(const ConversationPreviewDetail& detail, const QString& key,
                                                    const QDateTime& updatedAt)
{
    const QMutexLocker locker(&m_lock);
    if (m_values.size() > cacheLimit)
        m_values.clear();
    m_values.insert(key, {updatedAt, detail});
}

int ConversationPreviewService::DetailCache::count() const
{
    const QMutexLocker locker(&m_lock);
    return int(m_values.size());
}

ConversationPreviewService::ConversationPreviewService(Environment environment) : m_environment(std::move(environment)) {}

ConversationPreviewService& ConversationPreviewService::shared()
{
    static ConversationPreviewService service(Environment{QDir::homePath(), &SystemClock::shared(), {}, nullptr, nullptr, {}});
    return service;
}

std::optional<QString> ConversationPreviewService::cacheKey(const ConversationPreview& preview)
{
    if (const auto* thread = std::get_if<ConversationPreview::Thread>(&preview.source))
        return toRaw(thread->kind) + u':' + thread->thread.id;
    if (std::holds_alternative<ConversationPreview::Note>(preview.source))
        return preview.identity();
    return std::nullopt;
}

std::optional<QString> ConversationPreviewService::readLastMessage(ConversationPreviewKind kind, const QString& id,
                                                                   const QString& home)
{
    switch (kind) {
    case ConversationPreviewKind::claude: return ConversationLastMessage::claudeLastMessage(home, id);
    case ConversationPreviewKind::dived: return ConversationLastMessage::divedLastMessage(home, id);
    case ConversationPreviewKind::dsh:
        return ConversationLastMessage::dshLastMessage(id, QDir(home).filePath(QStringLiteral(".dsh")));
    case ConversationPreviewKind::workBuddy: return std::nullopt;
    }
    return std::nullopt;
}

QFuture<ConversationPreviewDetail> ConversationPreviewService::detail(const ConversationPreview& preview) const
{
    auto promise = std::make_shared<QPromise<ConversationPreviewDetail>>();
    QFuture<ConversationPreviewDetail> future = promise->future();
    promise->start();
    if (std::holds_alternative<ConversationPreview::ClosedTab>(preview.source)) {
        promise->addResult(ConversationPreviewDetail{});
        promise->finish();
        return future;
    }
    // The job holds what it needs, so it completes whatever becomes of the service's caller.
    SerialQueue::runConcurrently([promise, preview, key = *cacheKey(preview), cache = m_cache,
                                          home = m_environment.home, notion = m_environment.notionReader,
                                          obsidian = m_environment.obsidianReader,
                                          reader = m_environment.lastMessageReader] {
        ConversationPreviewDetail result;
        if (const auto* thread = std::get_if<ConversationPreview::Thread>(&preview.source)) {
            if (const std::optional<ConversationPreviewDetail> cached = cache->value(key, thread->thread.updatedAt)) {
                result = *cached;
            } else {
                result.lastMessage = reader ? reader(thread->kind, thread->thread.id)
                                            : readLastMessage(thread->kind, thread->thread.id, home);
                if (result.lastMessage)
                    cache->store(result, key, thread->thread.updatedAt);
                else if (thread->kind != ConversationPreviewKind::workBuddy)
                    QuaymarkDiagnostics::info(QStringLiteral("conversation preview empty: %1").arg(thread->thread.id));
            }
        } else {
            const ConversationPreviewNote& note = std::get<ConversationPreview::Note>(preview.source).entry;
            std::optional<ConversationPreviewDetail> cached;
            if (note.editedAt)
                cached = cache->value(key, *note.editedAt);
            if (cached) {
                result = *cached;
            } else {
                const std::shared_ptr<ConversationPreviewNoteReader>& reader =
                    note.userID == QLatin1String("obsidian") ? obsidian : notion;
                result.lastMessage = reader ? reader->excerpt(note) : std::nullopt;
                if (note.editedAt && result.lastMessage)
                    cache->store(result, key, *note.editedAt);
            }
        }
        promise->addResult(result);
        promise->finish();
    });
    return future;
}

void ConversationPreviewService::prefetch(const ConversationPreview& preview)
{
    detail(preview).then(&m_context, [this, preview](const ConversationPreviewDetail& loaded) {
        recordShownDetail(loaded, preview);
    });
}

void ConversationPreviewService::recordShownDetail(const ConversationPreviewDetail& detail, const ConversationPreview& preview)
{
    if (m_shownDetails.size() > cacheLimit)
        m_shownDetails.clear();
    m_shownDetails.insert(shownKey(preview), detail);
}

std::optional<ConversationPreviewDetail> ConversationPreviewService::readyDetail(const ConversationPreview& preview) const
{
    const auto found = m_shownDetails.constFind(shownKey(preview));
    if (found == m_shownDetails.constEnd())
        return std::nullopt;
    return *found;
}

QString ConversationPreviewService::shownKey(const ConversationPreview& preview)
{
    const std::optional<QDateTime> updatedAt = preview.updatedAt();
    const QString time = updatedAt && updatedAt->isValid() ? previewSecondsText(*updatedAt) : QStringLiteral("-");
    return preview.identity() + u'|' + time;
}

QString ConversationPreviewService::relativeTime(const QDateTime& date) const
{
    const QDateTime now = m_environment.clock ? m_environment.clock->now() : QDateTime::currentDateTimeUtc();
    const QuaymarkLanguage language = m_environment.language ? m_environment.language() : QuaymarkLanguages::current();
    return QuaymarkRelativeTime::shortText(date, now, language);
}

QString ConversationPreviewService::subtitle(const DivedSidebarThreadInfo& thread, const std::optional<QString>& projectName) const
{
    const QString time = relativeTime(thread.updatedAt);
    return projectName ? *projectName + QStringLiteral(" \u00B7 ") + time : time;
}

} // namespace quaymark
