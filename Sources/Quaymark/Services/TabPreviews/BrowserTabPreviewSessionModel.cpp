#include "Services/TabPreviews/BrowserTabPreviewSessionModel.hpp"

#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Services/TabPreviews/BrowserTabPreviewTargetText.hpp"
#include "Services/Conversations/ConversationPreviewService.hpp"

#include <QFuture>

namespace quaymark {

namespace {

std::optional<QString> tabPreviewSessionNormalizedURL(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    const QString trimmed = url->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

BrowserTabPreviewSessionModel::BrowserTabPreviewSessionModel(BrowserTabPreviewRecording& recorder, Scheduler& scheduler,
                                                             bool recordingEffective, QObject* parent)
    : QObject(parent), m_recorder(recorder), m_scheduler(scheduler), m_recordingEffective(recordingEffective)
{
}

std::optional<QString> BrowserTabPreviewSessionModel::contentIdentity() const
{
    if (m_target)
        return BrowserTabPreviewCache::logicalIdentity(m_target->key);
    if (m_conversation)
        return m_conversation->identity();
    return std::nullopt;
}

ConversationPreviewService& BrowserTabPreviewSessionModel::conversationService() const
{
    return m_conversations ? *m_conversations : ConversationPreviewService::shared();
}

bool BrowserTabPreviewSessionModel::isCurrent(const TaskSlot::Token& token, quint64 generation) const
{
    return !token.isCancelled() && generation == m_generation;
}

void BrowserTabPreviewSessionModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT changed();
}

void BrowserTabPreviewSessionModel::select(const BrowserTabPreviewTarget& target)
{
    m_imageTask.cancel();
    m_conversation.reset();
    m_conversationDetail.reset();
    ++m_generation;
    m_target = target;
    m_image = QImage();
    m_faviconImage = QImage();
    m_displayedTitle = BrowserTabPreviewTargetText::displayTitle(target);
    m_displayedURL = BrowserTabPreviewTargetText::displayURL(target.url);
    m_displayedRecordURL.reset();
    if (!m_recordingEffective) {
        // No picture, cached or new, without Screen Recording.
        m_isLoading = false;
        Q_EMIT changed();
        return;
    }
    m_isLoading = true;
    Q_EMIT changed();
    loadPreview(m_imageTask.start(), target, false, m_generation);
}

QCoro::Task<void> BrowserTabPreviewSessionModel::loadPreview(TaskSlot::Token token, BrowserTabPreviewTarget target,
                                                             bool preserveExisting, quint64 generation)
{
    QPointer<BrowserTabPreviewSessionModel> self(this);
    if (!isCurrent(token, generation) || !m_recordingEffective)
        co_return;
    BrowserTabPreviewRecording& recorder = m_recorder;
    // GCC 12: temporaries inside a co_await expression are destroyed twice; every awaited task
    // here is named first.
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> reading = recorder.latestRecord(target);
    const std::optional<BrowserTabPreviewRecord> record = co_await reading;
    if (!self || !isCurrent(token, generation))
        co_return;
    (record ? recorder.cacheHits : recorder.cacheMisses) += 1;
    const bool isWebPage = BrowserTabPreviewTargetText::isWebPage(target);
    if (!record) {
        if (isWebPage && target.isActive) {
            QCoro::Task<void> refreshing = captureAndApplyIfFresh(token, target, generation, true, false);
            co_await refreshing;
        } else if (isWebPage) {
            setLoading(false);
        } else {
            m_image = QImage();
            m_displayedTitle = BrowserTabPreviewTargetText::displayTitle(target);
            m_displayedURL = BrowserTabPreviewTargetText::displayURL(target.url);
            m_displayedRecordURL.reset();
            m_isLoading = false;
            Q_EMIT changed();
        }
        co_return;
    }
    const auto tabURL = tabPreviewSessionNormalizedURL(target.url);
    const auto recordURL = tabPreviewSessionNormalizedURL(record->url);
    const bool urlChanged = tabURL && recordURL && *tabURL != *recordURL;
    const bool titleChanged = !record->title.isEmpty() && record->title != BrowserTabPreviewTargetText::displayTitle(target);
    const bool stale = record->capturedAt.msecsTo(m_scheduler.clock().now()) >= staleAfter.count();
    const bool needsRefresh = urlChanged || titleChanged || stale;
    if (!(preserveExisting && !m_image.isNull() && needsRefresh))
        apply(*record, target);
    if (needsRefresh && target.isActive) {
        setLoading(true);
        QCoro::Task<void> refreshing = captureAndApplyIfFresh(token, target, generation, urlChanged || stale, titleChanged);
        co_await refreshing;
    } else {
        setLoading(false);
    }
}

QCoro::Task<void> BrowserTabPreviewSessionModel::captureAndApplyIfFresh(TaskSlot::Token token,
                                                                        BrowserTabPreviewTarget target,
                                                                        quint64 generation, bool requestsCapture,
                                                                        bool requiresMatchingTitle)
{
    QPointer<BrowserTabPreviewSessionModel> self(this);
    BrowserTabPreviewRecording& recorder = m_recorder;
    Scheduler& scheduler = m_scheduler;
    if (requestsCapture) {
        recorder.captureIfNeeded(target, 0);
        if (recorder.hasCaptureTask(target)) {
            QCoro::Task<void> capturing = recorder.captureTask(target);
            co_await capturing;
        } else if (target.isActive) {
            // None was due (its browser is not in front): taken once where the desktop can.
            QCoro::Task<void> capturing = recorder.captureBehind(target);
            co_await capturing;
        }
    } else {
        Scheduler::DelayAwaiter settling = scheduler.delay(settleBeforeTitlePoll);
        co_await settling;
        if (!self || !isCurrent(token, generation))
            co_return;
        if (recorder.hasCaptureTask(target)) {
            QCoro::Task<void> capturing = recorder.captureTask(target);
            co_await capturing;
        }
    }
    const auto tabURL = tabPreviewSessionNormalizedURL(target.url);
    for (int attempt = 1; attempt <= pollAttempts; ++attempt) {
        if (!self || !isCurrent(token, generation))
            co_return;
        QCoro::Task<std::optional<BrowserTabPreviewRecord>> reading = recorder.latestRecord(target);
        const std::optional<BrowserTabPreviewRecord> record = co_await reading;
        if (!self || !isCurrent(token, generation))
            co_return;
        (record ? recorder.cacheHits : recorder.cacheMisses) += 1;
        if (record) {
            const bool addressMatches = !tabURL || tabPreviewSessionNormalizedURL(record->url) == tabURL;
            const bool titleMatches =
                !requiresMatchingTitle || record->title == BrowserTabPreviewTargetText::displayTitle(target);
            if (addressMatches && titleMatches) {
                apply(*record, target);
                setLoading(false);
                co_return;
            }
        }
        if (attempt == pollAttempts)
            break;
        Scheduler::DelayAwaiter waiting = scheduler.delay(pollInterval);
        co_await waiting;
    }
    if (self && isCurrent(token, generation))
        setLoading(false); // whatever picture is shown stays
}

void BrowserTabPreviewSessionModel::apply(const BrowserTabPreviewRecord& record, const BrowserTabPreviewTarget& fallback)
{
    m_image = record.image;
    m_displayedTitle = record.title.isEmpty() ? BrowserTabPreviewTargetText::displayTitle(fallback) : record.title;
    m_displayedURL = BrowserTabPreviewTargetText::displayURL(record.url);
    if (!m_displayedURL)
        m_displayedURL = BrowserTabPreviewTargetText::displayURL(fallback.url);
    m_displayedRecordURL = record.url;
    Q_EMIT changed();
}

void BrowserTabPreviewSessionModel::updateTarget(const BrowserTabPreviewTarget& target)
{
    if (!m_recordingEffective || !m_target ||
        BrowserTabPreviewCache::logicalIdentity(target.key) != BrowserTabPreviewCache::logicalIdentity(m_target->key)) {
        select(target);
        return;
    }
    const BrowserTabPreviewTarget shown = *m_target;
    const auto newURL = tabPreviewSessionNormalizedURL(target.url);
    const auto shownURL = tabPreviewSessionNormalizedURL(shown.url);
    BrowserTabPreviewTarget merged = target;
    bool urlChanged = false;
    if (!newURL && shownURL)
        merged = BrowserTabPreviewTargetText::replacingURL(target, shownURL);
    else
        urlChanged = newURL && shownURL && *newURL != *shownURL;
    const QString mergedTitle = BrowserTabPreviewTargetText::displayTitle(merged);
    const bool titleChanged = BrowserTabPreviewTargetText::displayTitle(shown) != mergedTitle;
    const bool kindChanged = BrowserTabPreviewTargetText::isWebPage(shown) != BrowserTabPreviewTargetText::isWebPage(merged);
    bool activeMismatch = false;
    if (!shown.isActive && merged.isActive) {
        activeMismatch = m_image.isNull() ||
                         tabPreviewSessionNormalizedURL(m_displayedRecordURL) != tabPreviewSessionNormalizedURL(merged.url) ||
                         m_displayedTitle != mergedTitle;
    }
    m_target = merged;
    if (!urlChanged && !titleChanged && !kindChanged && !activeMismatch) {
        Q_EMIT changed();
        return;
    }
    if (m_displayedTitle.isEmpty())
        m_displayedTitle = BrowserTabPreviewTargetText::displayTitle(shown);
    if (!m_displayedURL)
        m_displayedURL = BrowserTabPreviewTargetText::displayURL(shown.url);
    m_imageTask.cancel();
    ++m_generation;
    m_isLoading = true;
    Q_EMIT changed();
    loadPreview(m_imageTask.start(), merged, true, m_generation);
}

void BrowserTabPreviewSessionModel::select(const ConversationPreview& conversation)
{
    m_imageTask.cancel();
    ++m_generation;
    m_target.reset();
    m_image = QImage();
    m_isLoading = false;
    m_displayedRecordURL.reset();
    ConversationPreviewService& service = conversationService();
    m_conversation = conversation;
    m_conversationDetail = service.readyDetail(conversation);
    m_faviconImage = conversation.icon ? conversation.icon->pixmap(QSize(32, 32)).toImage() : QImage();
    if (const auto* thread = std::get_if<ConversationPreview::Thread>(&conversation.source)) {
        m_displayedTitle = thread->thread.title;
        m_displayedURL = service.subtitle(thread->thread, conversation.projectName);
        Q_EMIT changed();
        loadConversationDetail(conversation);
        return;
    }
    if (const auto* note = std::get_if<ConversationPreview::Note>(&conversation.source)) {
        m_displayedTitle = note->entry.title;
        if (note->entry.editedAt)
            m_displayedURL = service.relativeTime(*note->entry.editedAt);
        else
            m_displayedURL = note->entry.userID == QLatin1String("obsidian") ? QStringLiteral("Obsidian")
                                                                            : QStringLiteral("Notion");
        Q_EMIT changed();
        loadConversationDetail(conversation);
        return;
    }
    const BrowserClosedTabStore::Entry& closed = std::get<ConversationPreview::ClosedTab>(conversation.source).entry;
    m_displayedTitle = closed.title;
    m_displayedURL = closed.url;
    if (!m_recordingEffective) {
        Q_EMIT changed();
        return;
    }
    m_isLoading = true;
    Q_EMIT changed();
    loadClosedTabPicture(closed.url, closed.bundleIdentifier, m_generation);
}

void BrowserTabPreviewSessionModel::loadConversationDetail(const ConversationPreview& conversation)
{
    ConversationPreviewService* service = &conversationService();
    const quint64 generation = m_generation;
    // The body is remembered as shown whoever still waits for it; only the current selection
    // publishes it.
    service->detail(conversation).then(this, [this, service, conversation, generation](const ConversationPreviewDetail& loaded) {
        service->recordShownDetail(loaded, conversation);
        if (generation != m_generation || m_conversationDetail == loaded)
            return;
        m_conversationDetail = loaded;
        Q_EMIT changed();
    });
}

QCoro::Task<void> BrowserTabPreviewSessionModel::loadClosedTabPicture(QString url, QString browserIdentifier,
                                                                      quint64 generation)
{
    QPointer<BrowserTabPreviewSessionModel> self(this);
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> reading = m_recorder.latestRecord(url, browserIdentifier);
    const std::optional<BrowserTabPreviewRecord> record = co_await reading;
    if (!self || generation != m_generation)
        co_return;
    m_image = record ? record->image : QImage();
    m_isLoading = false;
    Q_EMIT changed();
}

void BrowserTabPreviewSessionModel::close()
{
    m_isOpen = false;
    ++m_generation;
    m_imageTask.cancel();
    m_conversation.reset();
    m_conversationDetail.reset();
    m_target.reset();
    m_image = QImage();
    m_faviconImage = QImage();
    m_isLoading = false;
    m_displayedTitle.clear();
    m_displayedURL.reset();
    m_displayedRecordURL.reset();
    Q_EMIT changed();
}

void BrowserTabPreviewSessionModel::setRecordingEffective(bool effective)
{
    if (m_recordingEffective == effective)
        return;
    m_recordingEffective = effective;
    if (m_target)
        select(*m_target);
    else
        Q_EMIT changed();
}

} // namespace quaymark
