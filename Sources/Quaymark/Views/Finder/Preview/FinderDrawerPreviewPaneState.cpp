#include "Views/Finder/Preview/FinderDrawerPreviewPaneState.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QPointer>

namespace quaymark {

FinderDrawerPreviewPaneState::Environment FinderDrawerPreviewPaneState::environment(FinderDrawerMetadataService& service,
                                                                                   Scheduler* scheduler)
{
    Environment environment;
    environment.scheduler = scheduler;
    environment.baseSnapshot = [&service](const FinderDrawerPreviewItem& item) { return service.baseSnapshot(item); };
    environment.fullSnapshot = [&service](QUrl url, FinderDrawerMetadataIsCancelled isCancelled) {
        return service.snapshot(std::move(url), std::move(isCancelled));
    };
    environment.startSize = [](const QList<QUrl>& urls, QObject* context, std::function<void(SizeResult)> deliver) {
        return FinderDrawerSelectionSizeCalculator::start(urls, context, std::move(deliver));
    };
    return environment;
}

FinderDrawerPreviewPaneState::FinderDrawerPreviewPaneState(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_selection(FinderDrawerSelection::none())
{
    if (!m_environment.scheduler)
        m_ownScheduler = std::make_unique<QtScheduler>();
    m_scheduler = m_environment.scheduler ? m_environment.scheduler : m_ownScheduler.get();
}

FinderDrawerPreviewPaneState::~FinderDrawerPreviewPaneState()
{
    cancelMetadataLoad();
    cancelSizeLoad();
}

void FinderDrawerPreviewPaneState::setSelection(const FinderDrawerSelection& selection)
{
    const bool same = selection == m_selection;
    m_selection = selection;
    if (const FinderDrawerPreviewItem* item = selection.singleItem()) {
        cancelSizeLoad();
        m_multipleLoadID.clear();
        const QString id = FinderDrawerPreviewText::singleLoadID(*item);
        if (id != m_singleLoadID) {
            m_singleLoadID = id;
            loadMetadata(*item, false);
            return;
        }
    } else if (const QList<FinderDrawerPreviewItem>* items = selection.multipleItems()) {
        cancelMetadataLoad();
        m_singleLoadID.clear();
        const QString id = FinderDrawerPreviewText::multipleSelectionID(*items);
        if (id != m_multipleLoadID) {
            m_multipleLoadID = id;
            loadMultipleSelectionSize(*items);
            return;
        }
    } else {
        cancelMetadataLoad();
        cancelSizeLoad();
        m_singleLoadID.clear();
        m_multipleLoadID.clear();
    }
    if (!same)
        Q_EMIT changed();
}

FinderDrawerMetadataSnapshot FinderDrawerPreviewPaneState::shownSnapshot(const FinderDrawerPreviewItem& item) const
{
    if (snapshot && snapshot->url == item.url)
        return *snapshot;
    if (m_environment.baseSnapshot)
        return m_environment.baseSnapshot(item);
    return FinderDrawerMetadataService::baseSnapshot(item.url, item.name, item.tagNames, {});
}

void FinderDrawerPreviewPaneState::cancelMetadataLoad()
{
    m_debounce.cancel();
    m_metadataGeneration->fetch_add(1);
}

void FinderDrawerPreviewPaneState::cancelSizeLoad()
{
    if (m_sizeCancellation)
        m_sizeCancellation->store(true);
    m_sizeCancellation.reset();
}

void FinderDrawerPreviewPaneState::loadMetadata(const FinderDrawerPreviewItem& item, bool skipsDebounce)
{
    cancelMetadataLoad();
    const quint64 generation = m_metadataGeneration->load();
    metadataErrorText.reset();
    snapshot = m_environment.baseSnapshot ? m_environment.baseSnapshot(item)
                                          : FinderDrawerMetadataService::baseSnapshot(item.url, item.name, item.tagNames, {});
    Q_EMIT changed();
    if (skipsDebounce) {
        fetchFull(item, generation);
        return;
    }
    m_debounce = ScheduledTask(m_scheduler, m_scheduler->after(kMetadataDebounce, this, [this, item, generation] {
                                   fetchFull(item, generation);
                               }));
}

QCoro::Task<void> FinderDrawerPreviewPaneState::fetchFull(FinderDrawerPreviewItem item, quint64 generation)
{
    if (!m_environment.fullSnapshot || m_metadataGeneration->load() != generation)
        co_return;
    requestedSnapshots.append(item.url);
    QPointer<FinderDrawerPreviewPaneState> self(this);
    auto counter = m_metadataGeneration;
    FinderDrawerMetadataIsCancelled isCancelled = [counter, generation] { return counter->load() != generation; };
    const FinderDrawerMetadataResult<Snapshot> result = co_await m_environment.fullSnapshot(item.url, isCancelled);
    // Dropped when the pane is gone, the load was cancelled or the answer is of another file.
    if (!self || counter->load() != generation)
        co_return;
    if (result) {
        if (result->url != item.url)
            co_return;
        snapshot = *result;
    } else if (result.error().kind == FinderDrawerMetadataErrorKind::cancelled) {
        co_return;
    } else {
        metadataErrorText = QuaymarkL10n::string(QStringLiteral("finder.metadata.partialFailure"),
                                                 QStringLiteral("Some Information Couldn't Be Read"));
    }
    Q_EMIT changed();
}

void FinderDrawerPreviewPaneState::loadMultipleSelectionSize(const QList<FinderDrawerPreviewItem>& items)
{
    cancelSizeLoad();
    if (std::optional<FinderDrawerMultipleSelectionSizeState> immediate = FinderDrawerPreviewText::immediateSizeState(items)) {
        multipleSelectionSizeState = immediate;
        Q_EMIT changed();
        return;
    }
    const QString id = FinderDrawerPreviewText::multipleSelectionID(items);
    multipleSelectionSizeState = FinderDrawerMultipleSelectionSizeState{id, std::nullopt, true, false};
    Q_EMIT changed();
    if (!m_environment.startSize)
        return;
    QList<QUrl> urls;
    for (const FinderDrawerPreviewItem& item : items)
        urls.append(item.url);
    auto cancellation = std::make_shared<FinderDrawerSelectionSizeCalculator::Cancellation>();
    *cancellation = m_environment.startSize(urls, this, [this, id, cancellation](SizeResult result) {
        // A load replaced meanwhile leaves the state to the newer one.
        if (!*cancellation || (*cancellation)->load() || m_sizeCancellation != *cancellation)
            return;
        m_sizeCancellation.reset();
        multipleSelectionSizeState = FinderDrawerMultipleSelectionSizeState{id, result.byteCount, false, result.hasUnreadableItems};
        Q_EMIT changed();
    });
    m_sizeCancellation = *cancellation;
}

void FinderDrawerPreviewPaneState::startRename(const FinderDrawerPreviewItem& item, const std::optional<Snapshot>& shown)
{
    draftName = editableFileName(shown ? shown->name : item.name);
    editingNameItemID = item.id;
    Q_EMIT changed();
    const QString id = item.id;
    m_renameFocus = ScheduledTask(m_scheduler, m_scheduler->after(kRenameFocusDelay, this, [this, id] {
                                      if (editingNameItemID != id)
                                          return;
                                      ++renameFocusToken;
                                      Q_EMIT renameFocusRequested();
                                  }));
}

std::optional<QString> FinderDrawerPreviewPaneState::commitRename(const FinderDrawerPreviewItem& item)
{
    if (editingNameItemID != item.id)
        return std::nullopt;
    editingNameItemID.reset();
    Q_EMIT changed();
    return FinderDrawerPreviewText::committedName(draftName, editableFileName(item.name));
}

void FinderDrawerPreviewPaneState::cancelRename()
{
    editingNameItemID.reset();
    Q_EMIT changed();
}

void FinderDrawerPreviewPaneState::markCopied(const QString& path)
{
    copiedPathID = path;
    Q_EMIT changed();
    // Each copy keeps its own mark for its full time; a later copy is left alone.
    m_scheduler->after(kCopiedMarkDuration, this, [this, path] {
        if (copiedPathID != path)
            return;
        copiedPathID.reset();
        Q_EMIT changed();
    });
}

void FinderDrawerPreviewPaneState::updateDefaultApplicationName(const std::optional<QString>& name,
                                                                const FinderDrawerPreviewItem& item)
{
    const QString trimmed = name.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return;
    const Snapshot base = snapshot && snapshot->url == item.url ? *snapshot : shownSnapshot(item);
    snapshot = base.updatingDefaultApplicationName(trimmed);
    Q_EMIT changed();
}

} // namespace quaymark
