#include "Views/Finder/FinderDrawerView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Models/StandardizedPath.hpp"

#include <QCollator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

namespace quaymark {

namespace {

// Whether the item's name, or else its file name, holds the folded query.
bool finderItemMatchesKey(const FinderDrawerFileItem& item, const QString& key)
{
    if (FinderDrawerView::searchKey(item.name).contains(key))
        return true;
    const QString fileName = item.id.isEmpty() ? item.url.fileName() : item.id.mid(item.id.lastIndexOf(u'/') + 1);
    return fileName != item.name && FinderDrawerView::searchKey(fileName).contains(key);
}

} // namespace

bool FinderDrawerView::matchesSearch(const FinderDrawerFileItem& item) const
{
    const QString query = trimmedSearchText();
    if (query.isEmpty())
        return true;
    return finderItemMatchesKey(item, searchKey(query));
}

QString FinderDrawerView::sortMode(const QString& folderPath) const
{
    const QString path = standardizedPath(folderPath);
    const QJsonObject modes = QJsonDocument::fromJson(sortModesByFolderData.value().toUtf8()).object();
    const QJsonValue stored = modes.value(path);
    if (stored.isString() && !stored.toString().isEmpty())
        return stored.toString();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && standardizedPath(downloads) == path)
        return QStringLiteral("added");
    return QStringLiteral("none");
}

QList<FinderDrawerFileItem> FinderDrawerView::sortedItems(const FinderDrawerFolder& folder) const
{
    const QString mode = sortMode(folder.url.toLocalFile());
    if (mode == QLatin1String("none"))
        return folder.items;
    if (mode == QLatin1String("name")) {
        QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QList<FinderDrawerFileItem> items = folder.items;
        std::stable_sort(items.begin(), items.end(), [&collator](const FinderDrawerFileItem& a, const FinderDrawerFileItem& b) {
            return collator.compare(a.name, b.name) < 0;
        });
        return items;
    }
    return sortItems ? sortItems(folder.items, mode) : folder.items;
}

std::optional<FinderDrawerFolder> FinderDrawerView::focusedRootFolder() const
{
    if (!focusedRootFolderID)
        return std::nullopt;
    for (const FinderDrawerFolder& root : displayedRootFolders())
        if (root.id == *focusedRootFolderID)
            return root;
    return std::nullopt;
}

QList<FinderDrawerView::SearchResult> FinderDrawerView::searchResults() const
{
    const QString query = trimmedSearchText();
    if (query.isEmpty())
        return {};
    const QString key = searchKey(query);
    QList<FinderDrawerFolder> roots;
    if (std::optional<FinderDrawerFolder> focused = focusedRootFolder())
        roots.append(*focused);
    else
        roots = displayedRootFolders();
    QList<SearchResult> results;
    for (const FinderDrawerFolder& root : roots) {
        for (const FinderDrawerFileItem& item : sortedItems(visibleFolder(root)))
            if (finderItemMatchesKey(item, key))
                results.append(SearchResult{root, item});
        for (const FinderDrawerFileItem& item : focusedSpotlightExtras(root))
            results.append(SearchResult{root, item});
    }
    return results;
}

std::optional<FinderDrawerView::SearchResult> FinderDrawerView::selectedSearchResult(const QList<SearchResult>& results) const
{
    if (results.isEmpty())
        return std::nullopt;
    return results.at(std::clamp<qsizetype>(selectedSearchIndex, 0, results.size() - 1));
}

void FinderDrawerView::highlightSelectedSearchResult()
{
    if (const std::optional<SearchResult> selected = selectedSearchResult(searchResults()))
        selectedItemIDs = {selected->item.id};
    else
        selectedItemIDs.clear();
}

void FinderDrawerView::openSelectedSearchResult()
{
    const std::optional<SearchResult> selected = selectedSearchResult(searchResults());
    if (!selected)
        return;
    if (selected->item.isDirectory) {
        setSearchText(QString());
        enter(selected->item, selected->root);
        return;
    }
    open({selected->item.url});
}

QList<FinderDrawerFileItem> FinderDrawerView::focusedSpotlightExtras(const FinderDrawerFolder& root) const
{
    if (isLinkMode() || !focusedRootFolderID || *focusedRootFolderID != root.id ||
        root.id == FinderDrawerFolder::spotlightID || !spotlightAccepts(trimmedSearchText()))
        return {};
    QList<FinderDrawerFileItem> extras;
    for (const FinderDrawerFileItem& item : spotlightExtras({visibleFolder(root)}))
        if (matchesSearch(item))
            extras.append(item);
    return extras;
}

void FinderDrawerView::setSearchText(const QString& text)
{
    if (text == searchText)
        return;
    const QString before = trimmedSearchText();
    searchText = text;
    const QString trimmed = trimmedSearchText();
    if (!spotlightAccepts(trimmed) && focusedRootFolderID == FinderDrawerFolder::spotlightID)
        exitFocusedMode();
    selectedSearchIndex = 0;
    highlightSelectedSearchResult();
    if (trimmed != before)
        runSpotlightSearch(trimmed);
    Q_EMIT changed();
}

void FinderDrawerView::moveSearchSelection(int delta)
{
    const QList<SearchResult> results = searchResults();
    if (results.isEmpty())
        return;
    selectedSearchIndex = int(std::clamp<qsizetype>(qsizetype(selectedSearchIndex) + delta, 0, results.size() - 1));
    highlightSelectedSearchResult();
    Q_EMIT changed();
}

void FinderDrawerView::runSpotlightSearch(const QString& trimmed)
{
    // A new text ends the run of the old one: its debounce is cancelled and a late answer dropped.
    const quint64 generation = ++m_searchGeneration;
    if (m_debounceTask)
        m_scheduler->cancel(m_debounceTask);
    m_debounceTask = 0;
    if (isLinkMode() || !spotlightAccepts(trimmed)) {
        spotlightItems.clear();
        loadingFolderPaths.remove(FinderDrawerFolder::spotlightID);
        return;
    }
    if (spotlightItems.isEmpty())
        loadingFolderPaths.insert(FinderDrawerFolder::spotlightID);
    QPointer<FinderDrawerView> self(this);
    auto deliver = [self, generation](QList<FinderDrawerFileItem> items) {
        if (!self || generation != self->m_searchGeneration)
            return;
        if (items.size() > kMaximumSpotlightItems)
            items.resize(kMaximumSpotlightItems);
        self->spotlightItems = std::move(items);
        self->loadingFolderPaths.remove(FinderDrawerFolder::spotlightID);
        Q_EMIT self->changed();
    };
    m_debounceTask = m_scheduler->after(seconds(kSpotlightDebounceSeconds), this, [self, generation, trimmed, deliver] {
        if (!self || generation != self->m_searchGeneration)
            return;
        self->m_debounceTask = 0;
        if (self->spotlightSearch)
            self->spotlightSearch(trimmed, deliver);
        else
            deliver({});
    });
}

} // namespace quaymark
