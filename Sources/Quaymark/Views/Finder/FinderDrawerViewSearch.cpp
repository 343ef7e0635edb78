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

bool finderSearchIsAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// Whether ASCII `text` holds the lower-case ASCII `key`, ignoring case.
bool finderAsciiContains(QStringView text, QStringView key)
{
    const qsizetype last = text.size() - key.size();
    for (qsizetype start = 0; start <= last; ++start) {
        qsizetype i = 0;
        for (; i < key.size(); ++i) {
            char16_t c = text[start + i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            if (c != key[i].unicode())
                break;
        }
        if (i == key.size())
            return true;
    }
    return false;
}

} // namespace

bool FinderDrawerView::textMatchesKey(QStringView text, const QString& key, bool keyIsAscii) const
{
    // ASCII names need no folding beyond case: no copy is made.
    if (finderSearchIsAscii(text))
        return keyIsAscii && finderAsciiContains(text, key);
    if (m_searchKeys.size() >= kMaximumSearchKeyCacheEntries)
        m_searchKeys.clear();
    const QString name = text.toString();
    auto found = m_searchKeys.constFind(name);
    if (found == m_searchKeys.constEnd())
        found = m_searchKeys.insert(name, searchKey(name));
    return found->contains(key);
}

bool FinderDrawerView::itemMatchesKey(const FinderDrawerFileItem& item, const QString& key) const
{
    const bool keyIsAscii = finderSearchIsAscii(key);
    if (textMatchesKey(item.name, key, keyIsAscii))
        return true;
    // The usual item is named by its file name: nothing more to look at.
    const qsizetype nameStart = item.id.size() - item.name.size();
    if (nameStart > 0 && item.id.at(nameStart - 1) == u'/' && QStringView(item.id).mid(nameStart) == item.name)
        return false;
    const QString urlName = item.id.isEmpty() ? item.url.fileName() : QString();
    const QStringView fileName = item.id.isEmpty() ? QStringView(urlName) : QStringView(item.id).mid(item.id.lastIndexOf(u'/') + 1);
    return fileName != item.name && textMatchesKey(fileName, key, keyIsAscii);
}

bool FinderDrawerView::matchesSearch(const FinderDrawerFileItem& item) const
{
    const QString query = trimmedSearchText();
    if (query.isEmpty())
        return true;
    return itemMatchesKey(item, searchKey(query));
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

void FinderDrawerView::visitSearchResults(
    const std::function<bool(const FinderDrawerFolder&, const FinderDrawerFileItem&)>& visit) const
{
    const QString query = trimmedSearchText();
    if (query.isEmpty())
        return;
    const QString key = searchKey(query);
    QList<FinderDrawerFolder> roots;
    if (std::optional<FinderDrawerFolder> focused = focusedRootFolder())
        roots.append(*focused);
    else
        roots = displayedRootFolders();
    for (const FinderDrawerFolder& root : roots) {
        const QList<FinderDrawerFileItem> items = sortedItems(visibleFolder(root));
        for (const FinderDrawerFileItem& item : items)
            if (itemMatchesKey(item, key) && !visit(root, item))
                return;
        for (const FinderDrawerFileItem& item : focusedSpotlightExtras(root))
            if (!visit(root, item))
                return;
    }
}

QList<FinderDrawerView::SearchResult> FinderDrawerView::searchResults() const
{
    QList<SearchResult> results;
    visitSearchResults([&results](const FinderDrawerFolder& root, const FinderDrawerFileItem& item) {
        results.append(SearchResult{root, item});
        return true;
    });
    return results;
}

qsizetype FinderDrawerView::searchResultCount() const
{
    qsizetype count = 0;
    visitSearchResults([&count](const FinderDrawerFolder&, const FinderDrawerFileItem&) {
        ++count;
        return true;
    });
    return count;
}

std::optional<FinderDrawerView::SearchResult> FinderDrawerView::selectedSearchResult() const
{
    // A negative index is the first result; one past the end the last.
    const qsizetype wanted = std::max(0, selectedSearchIndex);
    qsizetype index = 0;
    std::optional<SearchResult> selected;
    visitSearchResults([&](const FinderDrawerFolder& root, const FinderDrawerFileItem& item) {
        selected = SearchResult{root, item};
        return index++ < wanted;
    });
    return selected;
}

std::optional<FinderDrawerView::SearchResult> FinderDrawerView::selectedSearchResult(const QList<SearchResult>& results) const
{
    if (results.isEmpty())
        return std::nullopt;
    return results.at(std::clamp<qsizetype>(selectedSearchIndex, 0, results.size() - 1));
}

void FinderDrawerView::highlightSelectedSearchResult()
{
    const std::optional<SearchResult> selected = selectedSearchResult();
    if (selected)
        selectedItemIDs = {selected->item.id};
    else
        selectedItemIDs.clear();
    // In the focused layout the inspector shows the highlighted row.
    if (focusedRootFolderID) {
        selection.clear();
        if (selected)
            selection.append(selected->item.url);
    }
}

void FinderDrawerView::openSelectedSearchResult()
{
    const std::optional<SearchResult> selected = selectedSearchResult();
    if (!selected)
        return;
    if (selected->item.isDirectory) {
        setSearchText(QString());
        enter(selected->item, selected->root);
        return;
    }
    m_searchReset->markResultUsed();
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

void FinderDrawerView::searchDrawerDidShow()
{
    m_searchReset->drawerDidShow();
}

void FinderDrawerView::searchDrawerDidClose()
{
    m_searchReset->drawerDidClose([self = QPointer<FinderDrawerView>(this)] {
        if (!self)
            return;
        // The prompt shows again.
        self->isSearchPromptHidden = false;
        if (self->searchText.isEmpty())
            Q_EMIT self->changed();
        else
            self->setSearchText(QString());
    });
}

void FinderDrawerView::moveSearchSelection(int delta)
{
    const qsizetype count = searchResultCount();
    if (count == 0)
        return;
    selectedSearchIndex = int(std::clamp<qsizetype>(qsizetype(selectedSearchIndex) + delta, 0, count - 1));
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
