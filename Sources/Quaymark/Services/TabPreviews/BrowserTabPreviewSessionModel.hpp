#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Services/Conversations/ConversationPreview.hpp"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quaymark {

class BrowserTabPreviewRecording;
class ConversationPreviewService;

// What the tab-preview drawer shows for the hovered tab: its cached page picture, its favicon,
// title and address, and whether a picture is being looked up or captured. A cached picture is
// shown at once; one 15 s old or more, of another address or another title is refreshed by a
// capture of the recorder (active tabs only), after which the cache is read up to 20 times,
// 50 ms apart. Nothing is shown or captured without Screen Recording. Instead of a tab it can
// show a conversation's card (title, subtitle, icon, and the last message once it is loaded) or a
// recently closed tab (with its last cached picture). Every selection and close raises the
// generation; work started before then changes nothing. Main thread.
class BrowserTabPreviewSessionModel final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration staleAfter = Duration(15'000);
    static constexpr int pollAttempts = 20;
    static constexpr Duration pollInterval = Duration(50);
    static constexpr Duration settleBeforeTitlePoll = Duration(100);

    BrowserTabPreviewSessionModel(BrowserTabPreviewRecording& recorder, Scheduler& scheduler,
                                  bool recordingEffective, QObject* parent = nullptr);

    const std::optional<BrowserTabPreviewTarget>& target() const { return m_target; }
    const QImage& image() const { return m_image; }
    // A shown conversation's icon; a tab's favicon is its target's data, decoded where it is drawn.
    const QImage& faviconImage() const { return m_faviconImage; }
    bool isLoading() const { return m_isLoading; }
    const QString& displayedTitle() const { return m_displayedTitle; }
    const std::optional<QString>& displayedURL() const { return m_displayedURL; }
    const std::optional<QString>& displayedRecordURL() const { return m_displayedRecordURL; }
    bool isRecordingEffective() const { return m_recordingEffective; }
    quint64 generation() const { return m_generation; }
    bool isOpen() const { return m_isOpen; }
    void setOpen(bool open) { m_isOpen = open; }
    const std::optional<ConversationPreview>& conversation() const { return m_conversation; }
    // None while the conversation's body loads.
    const std::optional<ConversationPreviewDetail>& conversationDetail() const { return m_conversationDetail; }
    // The shown tab's logical identity, else the shown conversation's identity; none when
    // nothing is shown.
    std::optional<QString> contentIdentity() const;

    // Where conversation cards find their subtitles and bodies; the program's shared service
    // when none is set. Not owned.
    void setConversationService(ConversationPreviewService* service) { m_conversations = service; }
    ConversationPreviewService& conversationService() const;

    // Shows a tab from scratch.
    void select(const BrowserTabPreviewTarget& target);
    // The shown tab seen again in a newer inventory: reloads only when its address, title, page
    // kind changed or it became active with a picture that does not match it.
    void updateTarget(const BrowserTabPreviewTarget& target);
    // Shows a conversation's card, or a recently closed tab, instead of a tab; a thread's or a
    // note's body is loaded and published when it differs from what is shown.
    void select(const ConversationPreview& conversation);
    void close();
    // The Screen Recording state changed: a shown tab is selected again under it.
    void setRecordingEffective(bool effective);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadPreview(TaskSlot::Token token, BrowserTabPreviewTarget target, bool preserveExisting,
                                  quint64 generation);
    QCoro::Task<void> captureAndApplyIfFresh(TaskSlot::Token token, BrowserTabPreviewTarget target, quint64 generation,
                                             bool requestsCapture, bool requiresMatchingTitle);
    void apply(const BrowserTabPreviewRecord& record, const BrowserTabPreviewTarget& fallback);
    bool isCurrent(const TaskSlot::Token& token, quint64 generation) const;
    void setLoading(bool loading);
    void loadConversationDetail(const ConversationPreview& conversation);
    // Only the generation decides whether the read picture is still wanted.
    QCoro::Task<void> loadClosedTabPicture(QString url, QString browserIdentifier, quint64 generation);

    BrowserTabPreviewRecording& m_recorder;
    Scheduler& m_scheduler;
    std::optional<BrowserTabPreviewTarget> m_target;
    QImage m_image;
    QImage m_faviconImage;
    bool m_isLoading = false;
    QString m_displayedTitle;
    std::optional<QString> m_displayedURL;
    bool m_recordingEffective = false;
    TaskSlot m_imageTask;
    quint64 m_generation = 0;
    bool m_isOpen = false;
    std::optional<QString> m_displayedRecordURL;
    std::optional<ConversationPreview> m_conversation;
    std::optional<ConversationPreviewDetail> m_conversationDetail;
    ConversationPreviewService* m_conversations = nullptr;
};

} // namespace quaymark
