#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityModel.hpp"

#include <QPointer>

#include <map>

namespace quaymark {

namespace {

bool takesFavicon(const WindowPreviewRecentActivityItem& item)
{
    return item.kind != WindowPreviewRecentActivityKind::recentFolder;
}

} // namespace

QString WindowPreviewRecentActivityModel::rememberedFaviconKey(const QString& appID, const QString& title)
{
    return appID + QLatin1Char('\n') + title;
}

void WindowPreviewRecentActivityModel::setFavicons(QHash<QString, QByteArray> favicons)
{
    const bool differs = favicons != m_faviconDataByItemID;
    m_faviconDataByItemID = std::move(favicons);
    rememberFaviconsByTitle();
    if (differs)
        Q_EMIT changed();
}

void WindowPreviewRecentActivityModel::setFavicon(const QString& itemID, const QByteArray& bytes)
{
    QHash<QString, QByteArray> favicons = m_faviconDataByItemID;
    favicons.insert(itemID, bytes);
    setFavicons(std::move(favicons));
}

QSet<QString> WindowPreviewRecentActivityModel::privateTitleItemIDs() const
{
    if (!m_deps.rules.privateTitleItemIDs)
        return {};
    return m_deps.rules.privateTitleItemIDs(allItems(), m_browserTargets);
}

void WindowPreviewRecentActivityModel::rememberFaviconsByTitle()
{
    if (!m_selection || m_faviconDataByItemID.isEmpty() || !m_deps.rememberFavicon)
        return;
    // A private tab's title never reaches the file.
    const QSet<QString> privateItems = privateTitleItemIDs();
    for (const auto& item : allItems()) {
        if (!takesFavicon(item) || privateItems.contains(item.id))
            continue;
        const auto found = m_faviconDataByItemID.constFind(item.id);
        if (found != m_faviconDataByItemID.constEnd())
            m_deps.rememberFavicon(*found, rememberedFaviconKey(m_selection->appID, item.title));
    }
}

std::optional<QByteArray> WindowPreviewRecentActivityModel::faviconData(const WindowPreviewRecentActivityItem& item) const
{
    const auto found = m_faviconDataByItemID.constFind(item.id);
    if (found != m_faviconDataByItemID.constEnd())
        return *found;
    if (m_selection && takesFavicon(item) && m_deps.rememberedFavicon)
        return m_deps.rememberedFavicon(rememberedFaviconKey(m_selection->appID, item.title));
    return std::nullopt;
}

QHash<QString, BrowserTabPreviewTarget> WindowPreviewRecentActivityModel::faviconMatches() const
{
    if (!m_deps.rules.faviconMatches)
        return {};
    return m_deps.rules.faviconMatches(allItems(), m_browserTargets);
}

void WindowPreviewRecentActivityModel::applyMemoryFavicons(const std::optional<QHash<QString, BrowserTabPreviewTarget>>& matches)
{
    const QHash<QString, BrowserTabPreviewTarget> used = matches ? *matches : faviconMatches();
    QHash<QString, QByteArray> favicons = m_faviconDataByItemID;
    for (auto it = used.constBegin(); it != used.constEnd(); ++it) {
        if (it->faviconData && !it->faviconIsFallback)
            favicons.insert(it.key(), *it->faviconData);
    }
    setFavicons(std::move(favicons));
}

void WindowPreviewRecentActivityModel::refreshFavicons()
{
    if (!m_selection || m_selection->source.isFinder)
        return;
    if (m_sections.isEmpty())
        return;
    m_faviconRefreshPending = true;
    if (!m_faviconTask.isEmpty() || !m_loadTask.isEmpty())
        return;
    runFaviconTask(m_faviconTask.start(), m_generation, *m_selection);
}

void WindowPreviewRecentActivityModel::runFaviconTask(TaskSlot::Token token, quint64 generation, Selection selection)
{
    m_faviconRefreshPending = false;
    QPointer<WindowPreviewRecentActivityModel> self(this);
    loadFavicons(token, generation, selection, [self, token, generation, selection] {
        if (!self || token.isCancelled())
            return;
        // A change of generation or selection has already dropped this task.
        if (self->m_generation != generation || self->m_selection != selection)
            return;
        if (self->m_faviconRefreshPending) {
            self->runFaviconTask(token, generation, selection);
            return;
        }
        self->m_faviconTask.clear(token);
        if (self->m_historyRefreshPending)
            self->refreshIfNeeded();
    });
}

bool WindowPreviewRecentActivityModel::isStale(const TaskSlot::Token& token, quint64 generation,
                                               const Selection& selection) const
{
    return token.isCancelled() || m_generation != generation || !m_selection || *m_selection != selection;
}

// One pass: the open tabs' own icons first, then the cache by favicon key, the cache by title and
// the central state's lookup for what is still missing. Each step waits for the one before.
void WindowPreviewRecentActivityModel::loadFavicons(TaskSlot::Token token, quint64 generation, Selection selection,
                                                    std::function<void()> done)
{
    const QHash<QString, BrowserTabPreviewTarget> matches = faviconMatches();
    applyMemoryFavicons(matches);

    QHash<BrowserTabFaviconKey, QStringList> keyRequests;
    std::map<QString, QStringList> titleRequests;
    for (const auto& item : allItems()) {
        if (!takesFavicon(item))
            continue;
        const RememberedFaviconTitle remembered{selection.appID, item.title};
        const auto match = matches.constFind(item.id);
        std::optional<BrowserTabFaviconKey> key;
        if (match != matches.constEnd())
            key = BrowserTabFaviconKey::make(match->bundleIdentifier, match->url, match->isPrivate);
        if (key) {
            if (m_rememberedFaviconKeys.size() >= kRememberedFaviconKeys && !m_rememberedFaviconKeys.contains(remembered))
                m_rememberedFaviconKeys.clear();
            m_rememberedFaviconKeys.insert(remembered, *key);
            if (match->faviconData && !match->faviconIsFallback)
                continue;
            keyRequests[*key].append(item.id);
        } else if (const auto known = m_rememberedFaviconKeys.constFind(remembered); known != m_rememberedFaviconKeys.constEnd()) {
            keyRequests[*known].append(item.id);
        } else {
            titleRequests[item.title].append(item.id);
        }
    }

    QPointer<WindowPreviewRecentActivityModel> self(this);
    // Step 5: icons still missing, from the central state's lookup.
    auto missing = [self, token, generation, selection, done] {
        if (!self)
            return;
        if (!self->m_selectedApp || !self->m_deps.missingFaviconLoader)
            return done();
        QList<WindowPreviewRecentActivityItem> lacking;
        QStringList titles;
        // A private tab's title is neither looked up beyond the cache nor remembered.
        const QSet<QString> privateItems = self->privateTitleItemIDs();
        for (const auto& item : self->allItems()) {
            if (!takesFavicon(item) || self->m_faviconDataByItemID.contains(item.id) || privateItems.contains(item.id))
                continue;
            lacking.append(item);
            if (!titles.contains(item.title))
                titles.append(item.title);
        }
        if (lacking.isEmpty())
            return done();
        const auto remember = self->m_deps.rememberFavicon;
        self->m_deps.missingFaviconLoader(
            *self->m_selectedApp, titles, [self, token, generation, selection, done, lacking, remember](QHash<QString, QByteArray> found) {
                // Remembered by title even when the list moved on meanwhile.
                if (remember)
                    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
                        remember(*it, rememberedFaviconKey(selection.appID, it.key()));
                if (!self || self->isStale(token, generation, selection))
                    return;
                for (const auto& item : lacking) {
                    const auto bytes = found.constFind(item.title);
                    if (bytes != found.constEnd())
                        self->setFavicon(item.id, *bytes);
                }
                done();
            });
    };
    // Step 4: the cache by browser and page title.
    auto byTitle = [self, token, generation, selection, titleRequests, missing] {
        if (!self)
            return;
        const auto bundle = self->m_selectedApp ? self->m_selectedApp->bundleIdentifier : std::nullopt;
        if (titleRequests.empty() || !bundle || !self->m_deps.faviconTitleLoader)
            return missing();
        QStringList titles;
        for (const auto& [title, ids] : titleRequests)
            titles.append(title);
        self->m_deps.faviconTitleLoader(*bundle, titles, [self, token, generation, selection, titleRequests, missing](QHash<QString, QByteArray> found) {
            if (!self || self->isStale(token, generation, selection))
                return;
            for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
                const auto waiting = titleRequests.find(it.key());
                if (waiting == titleRequests.end())
                    continue;
                for (const QString& id : waiting->second)
                    self->setFavicon(id, *it);
            }
            missing();
        });
    };
    // Step 3: the cache by favicon key.
    if (keyRequests.isEmpty() || !m_deps.faviconLoader)
        return byTitle();
    m_deps.faviconLoader(keyRequests.keys(), [self, token, generation, selection, keyRequests, byTitle](QHash<BrowserTabFaviconKey, QByteArray> found) {
        if (!self || self->isStale(token, generation, selection))
            return;
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            for (const QString& id : keyRequests.value(it.key()))
                self->setFavicon(id, *it);
        byTitle();
    });
}

} // namespace quaymark
