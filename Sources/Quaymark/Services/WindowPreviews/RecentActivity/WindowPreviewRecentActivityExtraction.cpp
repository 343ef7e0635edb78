#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityExtraction.hpp"

#include "Support/GraphemeText.hpp"

#include "Services/TabHistory/BrowserHistoryMenuService.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"

#include <QHashFunctions>
#include <QStringList>

#include <algorithm>

namespace quaymark {

namespace recent_activity_extraction_detail {

using Node = BrowserHistoryMenuNode;
using Nodes = QList<BrowserHistoryMenuNode>;

// Accents split off their letters and dropped, case folded, recomposed.
QString foldedCaseAndDiacritics(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    }
    return kept.toCaseFolded().normalized(QString::NormalizationForm_C);
}

QString joinedPath(const QList<int>& path)
{
    return AppMenuItem::idForPath(path);
}

bool beginsWith(const QList<int>& path, const QList<int>& prefix)
{
    return path.size() >= prefix.size() && std::equal(prefix.cbegin(), prefix.cend(), path.cbegin());
}

bool startsWithAny(const QString& text, const QStringList& prefixes)
{
    return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString& p) { return text.startsWith(p); });
}

QStringList normalizedAll(const QStringList& texts)
{
    QStringList result;
    result.reserve(texts.size());
    for (const QString& text : texts)
        result << BrowserRecentActivityExtractor::normalized(text);
    return result;
}

const QSet<QString>& commandTitles()
{
    static const QSet<QString> titles = [] {
        const QStringList raw{
            QStringLiteral("back"), QStringLiteral("forward"), QStringLiteral("home"),
            QStringLiteral("show full history"), QStringLiteral("show all history"), QStringLiteral("manage history"),
            QStringLiteral("clear history"), QStringLiteral("clear recent history"),
            QStringLiteral("restore previous session"), QStringLiteral("reopen last closed tab"),
            QStringLiteral("reopen last closed window"), QStringLiteral("tabs from other devices"),
            QStringLiteral("synced tabs"),
            QStringLiteral("返回"), QStringLiteral("前进"), QStringLiteral("前進"), QStringLiteral("主页"),
            QStringLiteral("首頁"), QStringLiteral("显示完整历史记录"), QStringLiteral("显示所有历史记录"),
            QStringLiteral("管理历史记录"), QStringLiteral("管理歷史記錄"), QStringLiteral("清除历史记录"),
            QStringLiteral("清除瀏覽記錄"), QStringLiteral("恢复先前的浏览状态"), QStringLiteral("恢復先前的瀏覽狀態"),
            QStringLiteral("重新打开上次关闭的标签页"), QStringLiteral("重新開啟上次關閉的標籤頁"),
            QStringLiteral("重新打开上次关闭的窗口"), QStringLiteral("来自其他设备的标签页"),
            QStringLiteral("來自其他裝置的標籤頁")};
        const QStringList normalized = normalizedAll(raw);
        return QSet<QString>(normalized.cbegin(), normalized.cend());
    }();
    return titles;
}

const QStringList& commandIdentifierFragments()
{
    static const QStringList fragments{QStringLiteral("clearhistory"), QStringLiteral("showhistory"),
                                       QStringLiteral("managehistory"), QStringLiteral("restore"),
                                       QStringLiteral("reopen"),       QStringLiteral("back"),
                                       QStringLiteral("forward")};
    return fragments;
}

const QString& commandIdentifierException()
{
    static const QString fragment = QStringLiteral("reopentabfrompersistentstate");
    return fragment;
}

const QStringList& recentlyClosedLabels(BrowserRecentActivityFamily family)
{
    static const QStringList chromium = normalizedAll(
        {QStringLiteral("recently closed"), QStringLiteral("recent tabs"), QStringLiteral("最近关闭"),
         QStringLiteral("最近关闭的标签页")});
    static const QStringList safari = normalizedAll(
        {QStringLiteral("recently closed"), QStringLiteral("recently closed windows"), QStringLiteral("最近关闭"),
         QStringLiteral("最近关闭的窗口")});
    static const QStringList firefox = normalizedAll(
        {QStringLiteral("recently closed"), QStringLiteral("recently closed tabs"),
         QStringLiteral("recently closed windows"), QStringLiteral("最近关闭"), QStringLiteral("最近关闭的标签页"),
         QStringLiteral("最近关闭的窗口")});
    switch (family) {
    case BrowserRecentActivityFamily::safari: return safari;
    case BrowserRecentActivityFamily::firefox: return firefox;
    case BrowserRecentActivityFamily::chromium:
    case BrowserRecentActivityFamily::generic: break;
    }
    return chromium;
}

const QStringList& recentVisitLabels()
{
    static const QStringList labels = normalizedAll(
        {QStringLiteral("recent visits"), QStringLiteral("recently visited"), QStringLiteral("recently visited content"),
         QStringLiteral("最近访问"), QStringLiteral("最近访问过的内容")});
    return labels;
}

const QStringList& safariDayTitles()
{
    static const QStringList titles = normalizedAll(
        {QStringLiteral("today"), QStringLiteral("yesterday"), QStringLiteral("earlier today"), QStringLiteral("今天"),
         QStringLiteral("昨天"), QStringLiteral("今日"), QStringLiteral("昨日")});
    return titles;
}

const QStringList& safariDateMarks()
{
    static const QStringList marks{QStringLiteral("/"), QStringLiteral("-"), QStringLiteral("月")};
    return marks;
}

// A digit of any script, or one of the ideographs that write numbers ("十二月").
bool isNumeric(QChar c)
{
    static const QString ideographs = QStringLiteral("〇零一二三四五六七八九十百千万萬两兩廿卅");
    return c.isNumber() || ideographs.contains(c);
}

QString normalizedIdentifier(const Node& node)
{
    return BrowserRecentActivityExtractor::normalized(node.identifier.value_or(QString()));
}

bool isCommand(const Node& node)
{
    const QString id = normalizedIdentifier(node);
    if (!id.contains(commandIdentifierException())) {
        const QStringList& fragments = commandIdentifierFragments();
        if (std::any_of(fragments.cbegin(), fragments.cend(), [&](const QString& f) { return id.contains(f); }))
            return true;
    }
    return commandTitles().contains(BrowserRecentActivityExtractor::normalized(node.title));
}

bool isHistoryLeaf(const Node& node)
{
    return node.isEnabled && !node.isSeparator && node.children.isEmpty() && !node.shortcut
        && !node.title.trimmed().isEmpty() && !isCommand(node);
}

void appendActionableLeaves(const Node& node, Nodes& into)
{
    if (!node.children.isEmpty()) {
        for (const Node& child : node.children)
            appendActionableLeaves(child, into);
    } else if (isHistoryLeaf(node)) {
        into << node;
    }
}

// The submenus of the first two levels, in pre-order.
void appendContainers(const Nodes& nodes, int depth, Nodes& into)
{
    if (depth > 1)
        return;
    for (const Node& node : nodes) {
        if (node.children.isEmpty())
            continue;
        into << node;
        appendContainers(node.children, depth + 1, into);
    }
}

bool isRecentlyClosedLabel(const Node& node, BrowserRecentActivityFamily family)
{
    const QString id = normalizedIdentifier(node);
    if (id.contains(QLatin1String("recent")) && id.contains(QLatin1String("clos")))
        return true;
    return startsWithAny(BrowserRecentActivityExtractor::normalized(node.title), recentlyClosedLabels(family));
}

QList<Nodes> splitAtSeparators(const Nodes& nodes)
{
    QList<Nodes> runs;
    Nodes current;
    for (const Node& node : nodes) {
        if (node.isSeparator) {
            if (!current.isEmpty())
                runs << std::exchange(current, {});
        } else {
            current << node;
        }
    }
    if (!current.isEmpty())
        runs << current;
    return runs;
}

struct LabeledSegments {
    Nodes visits;
    Nodes recentlyClosed;
};

// Runs headed by a label: the header names the group, the history leaves after it are its entries.
LabeledSegments labeledSegments(const Nodes& items, BrowserRecentActivityFamily family)
{
    LabeledSegments result;
    for (const Nodes& run : splitAtSeparators(items)) {
        const Node& header = run.first();
        Nodes followers;
        for (qsizetype i = 1; i < run.size(); ++i) {
            if (isHistoryLeaf(run.at(i)))
                followers << run.at(i);
        }
        if (followers.isEmpty())
            continue;
        if (isRecentlyClosedLabel(header, family))
            result.recentlyClosed << followers;
        else if (startsWithAny(BrowserRecentActivityExtractor::normalized(header.title), recentVisitLabels()))
            result.visits << followers;
    }
    return result;
}

bool isSafariDaySubmenu(const Node& node)
{
    if (node.children.isEmpty())
        return false;
    const QString title = BrowserRecentActivityExtractor::normalized(node.title);
    if (safariDayTitles().contains(title))
        return true;
    const bool hasNumber = std::any_of(title.cbegin(), title.cend(), isNumeric);
    const QStringList& marks = safariDateMarks();
    return hasNumber && std::any_of(marks.cbegin(), marks.cend(), [&](const QString& m) { return title.contains(m); });
}

Nodes unlabeledVisits(const Nodes& items, BrowserRecentActivityFamily family, const QList<QList<int>>& excluded)
{
    Nodes visits;
    switch (family) {
    case BrowserRecentActivityFamily::safari:
        for (const Node& item : items) {
            if (!isSafariDaySubmenu(item))
                continue;
            for (const Node& child : item.children) {
                if (isHistoryLeaf(child))
                    visits << child;
            }
        }
        break;
    case BrowserRecentActivityFamily::chromium:
    case BrowserRecentActivityFamily::firefox:
        for (const Node& item : items) {
            if (!isHistoryLeaf(item))
                continue;
            if (std::none_of(excluded.cbegin(), excluded.cend(),
                             [&](const QList<int>& path) { return beginsWith(item.path, path); }))
                visits << item;
        }
        break;
    case BrowserRecentActivityFamily::generic: break;
    }
    return visits;
}

Nodes unique(const Nodes& nodes)
{
    Nodes result;
    QSet<QList<int>> seen;
    for (const Node& node : nodes) {
        if (seen.contains(node.path))
            continue;
        seen.insert(node.path);
        result << node;
    }
    return result;
}

std::optional<WindowPreviewRecentActivitySection> makeSection(WindowPreviewRecentActivityKind kind, const Nodes& nodes)
{
    WindowPreviewRecentActivitySection section{kind, {}};
    for (const Node& node : nodes.first(std::min<qsizetype>(nodes.size(), BrowserRecentActivityExtractor::entryLimit))) {
        section.items << WindowPreviewRecentActivityItem{
            QStringLiteral("browser:") + rawValue(kind) + QLatin1Char(':') + joinedPath(node.path), node.title, kind,
            node.path, std::nullopt};
    }
    if (section.items.isEmpty())
        return std::nullopt;
    return section;
}

} // namespace recent_activity_extraction_detail

// ---- Browser families ---------------------------------------------------------------------------

QString rawValue(BrowserRecentActivityFamily family)
{
    switch (family) {
    case BrowserRecentActivityFamily::chromium: return QStringLiteral("chromium");
    case BrowserRecentActivityFamily::safari: return QStringLiteral("safari");
    case BrowserRecentActivityFamily::firefox: return QStringLiteral("firefox");
    case BrowserRecentActivityFamily::generic: return QStringLiteral("generic");
    }
    return {};
}

std::optional<BrowserRecentActivityFamily> resolveBrowserRecentActivityFamily(const RunningAppInfo& app)
{
    if (!BrowserHistoryMenuPolicy::supports(app.bundleIdentifier, app.bundleURL))
        return std::nullopt;
    std::optional<BrowserRecentActivityFamily> provisional;
    if (app.bundleURL) {
        const QString path = VerticalRunningAppPolicy::standardizedBundlePath(*app.bundleURL);
        if (VerticalRunningAppPolicy::chromiumBrowserCache().result(path).value_or(false))
            provisional = BrowserRecentActivityFamily::chromium;
    }
    if (const auto row = BrowserCapabilityCatalog::knownBrowser(app.bundleIdentifier))
        return row->recentActivityFamily;
    return provisional;
}

// ---- Browser History menu -------------------------------------------------------------------------

namespace BrowserRecentActivityExtractor {

QString normalized(const QString& text)
{
    return recent_activity_extraction_detail::foldedCaseAndDiacritics(text).trimmed().toLower();
}

QList<WindowPreviewRecentActivitySection> sections(const BrowserHistoryMenuSnapshot& snapshot,
                                                   BrowserRecentActivityFamily family)
{
    using namespace recent_activity_extraction_detail;
    const Nodes& items = snapshot.root.children;
    const LabeledSegments labeled = labeledSegments(items, family);

    Nodes containers;
    appendContainers(items, 0, containers);
    Nodes closedContainers;
    for (const Node& container : containers) {
        if (isRecentlyClosedLabel(container, family))
            closedContainers << container;
    }

    Nodes closed = labeled.recentlyClosed;
    for (const Node& container : closedContainers)
        appendActionableLeaves(container, closed);
    closed = unique(closed);

    Nodes visits;
    if (!labeled.visits.isEmpty()) {
        visits = unique(labeled.visits);
    } else {
        QList<QList<int>> excluded;
        for (const Node& container : closedContainers)
            excluded << container.path;
        visits = unique(unlabeledVisits(items, family, excluded));
    }

    QList<WindowPreviewRecentActivitySection> result;
    if (auto section = makeSection(WindowPreviewRecentActivityKind::recentlyClosed, closed))
        result << std::move(*section);
    if (auto section = makeSection(WindowPreviewRecentActivityKind::recentVisit, visits))
        result << std::move(*section);
    return result;
}

} // namespace BrowserRecentActivityExtractor

namespace recent_activity_extraction_detail {

bool hasShiftCommandShortcut(const AppMenuItem& item)
{
    return item.shortcut && item.shortcut->modifiers == FinderRecentFoldersMenuLocator::shiftCommandModifiers;
}

bool isFolderCandidate(const AppMenuItem& item)
{
    return item.isEnabled && item.children.isEmpty() && !item.title.trimmed().isEmpty();
}

// The children before the first separator child.
QList<AppMenuItem> childrenBeforeSeparator(const AppMenuItem& item)
{
    QList<AppMenuItem> result;
    for (const AppMenuItem& child : item.children) {
        if (child.isSeparator)
            break;
        result << child;
    }
    return result;
}

QString finderIdentity(const AppMenuItem& item)
{
    return QStringList{joinedPath(item.path), item.title,
                       item.isSeparator ? QStringLiteral("separator") : QStringLiteral("item"),
                       item.shortcut ? item.shortcut->character : QString(),
                       QString::number(item.shortcut ? item.shortcut->modifiers : -1), item.identifier.value_or(QString())}
        .join(QLatin1Char('|'));
}

} // namespace recent_activity_extraction_detail

// ---- Finder ------------------------------------------------------------------------------------

namespace FinderRecentActivityExtractor {

QString normalized(const QString& text)
{
    return text.trimmed().normalized(QString::NormalizationForm_C);
}

QList<WindowPreviewRecentActivitySection> sections(const QList<AppMenuItem>& menus,
                                                   const QList<FinderDrawerFolder>& sidebarFolders,
                                                   const QSet<QString>& excludingWindowTitles)
{
    using namespace recent_activity_extraction_detail;
    QSet<QString> excluded;
    for (const QString& title : excludingWindowTitles)
        excluded.insert(normalized(title));

    QList<AppMenuItem> candidates;
    if (const auto go = FinderRecentFoldersMenuLocator::goMenu(menus)) {
        if (const auto submenu = FinderRecentFoldersMenuLocator::recentFoldersSubmenu(*go)) {
            for (const AppMenuItem& child : childrenBeforeSeparator(*submenu)) {
                if (isFolderCandidate(child))
                    candidates << child;
            }
        }
    }

    WindowPreviewRecentActivitySection recent{WindowPreviewRecentActivityKind::recentFolder, {}};
    for (const AppMenuItem& candidate : candidates) {
        if (recent.items.size() == entryLimit)
            break;
        if (excluded.contains(normalized(candidate.title)))
            continue;
        recent.items << WindowPreviewRecentActivityItem{QStringLiteral("finder:") + joinedPath(candidate.path),
                                                        candidate.title, WindowPreviewRecentActivityKind::recentFolder,
                                                        candidate.path, std::nullopt};
    }

    WindowPreviewRecentActivitySection sidebar{WindowPreviewRecentActivityKind::sidebarFolder, {}};
    for (const FinderDrawerFolder& folder : sidebarFolders) {
        if (sidebar.items.size() == entryLimit)
            break;
        if (excluded.contains(normalized(folder.name)))
            continue;
        sidebar.items << WindowPreviewRecentActivityItem{QStringLiteral("finder-sidebar:") + folder.id, folder.name,
                                                         WindowPreviewRecentActivityKind::sidebarFolder, {},
                                                         folder.url};
    }

    QList<WindowPreviewRecentActivitySection> result;
    if (!recent.items.isEmpty())
        result << std::move(recent);
    if (!sidebar.items.isEmpty())
        result << std::move(sidebar);
    return result;
}

} // namespace FinderRecentActivityExtractor

namespace FinderRecentFoldersMenuLocator {

std::optional<AppMenuItem> goMenu(const QList<AppMenuItem>& menus)
{
    using namespace recent_activity_extraction_detail;
    std::optional<AppMenuItem> found;
    for (const AppMenuItem& menu : menus) {
        QSet<QString> letters;
        for (const AppMenuItem& child : menu.children) {
            if (hasShiftCommandShortcut(child))
                letters.insert(child.shortcut->character.toLower());
        }
        if (!letters.contains(QStringLiteral("g")) || !letters.contains(QStringLiteral("h"))
            || !letters.contains(QStringLiteral("u")))
            continue;
        if (found)
            return std::nullopt;
        found = menu;
    }
    return found;
}

std::optional<AppMenuItem> recentFoldersSubmenu(const AppMenuItem& goMenu)
{
    using namespace recent_activity_extraction_detail;
    const QList<AppMenuItem>& children = goMenu.children;
    qsizetype anchor = -1;
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (hasShiftCommandShortcut(children.at(i)) && children.at(i).shortcut->character.toLower() == QLatin1String("g")) {
            anchor = i;
            break;
        }
    }
    for (qsizetype i = anchor - 1; i >= 0; --i) {
        const AppMenuItem& child = children.at(i);
        if (child.isSeparator || child.children.isEmpty())
            continue;
        const QList<AppMenuItem> listed = childrenBeforeSeparator(child);
        if (std::any_of(listed.cbegin(), listed.cend(), isFolderCandidate))
            return child;
    }
    return std::nullopt;
}

std::optional<QList<AppMenuItem>> lineage(const QList<int>& path, const QList<AppMenuItem>& menus)
{
    if (path.isEmpty() || menus.isEmpty())
        return std::nullopt;
    const auto top = std::find_if(menus.cbegin(), menus.cend(), [&](const AppMenuItem& menu) {
        return !menu.path.isEmpty() && menu.path.first() == path.first();
    });
    if (top == menus.cend())
        return std::nullopt;
    QList<AppMenuItem> chain{*top};
    for (qsizetype level = 1; level < path.size(); ++level) {
        const int index = path.at(level);
        const QList<AppMenuItem>& children = chain.last().children;
        if (index < 0 || index >= children.size())
            return std::nullopt;
        chain << children.at(index);
    }
    if (chain.last().path != path)
        return std::nullopt;
    return chain;
}

std::optional<AppMenuItem> item(const QList<int>& path, const QList<AppMenuItem>& menus)
{
    auto chain = lineage(path, menus);
    if (!chain)
        return std::nullopt;
    return chain->takeLast();
}

} // namespace FinderRecentFoldersMenuLocator

namespace FinderRecentFoldersActionValidator {

bool matches(const AppMenuItem& item, const QList<AppMenuItem>& listedMenus, const QList<AppMenuItem>& currentMenus)
{
    using recent_activity_extraction_detail::finderIdentity;
    const auto listed = FinderRecentFoldersMenuLocator::lineage(item.path, listedMenus);
    const auto current = FinderRecentFoldersMenuLocator::lineage(item.path, currentMenus);
    if (!listed || !current || listed->size() != current->size())
        return false;
    for (qsizetype i = 0; i < listed->size(); ++i) {
        if (finderIdentity(listed->at(i)) != finderIdentity(current->at(i)))
            return false;
    }
    return true;
}

} // namespace FinderRecentFoldersActionValidator

// ---- Favicons of recent pages ------------------------------------------------------------------

namespace WindowPreviewRecentActivityFaviconResolver {

namespace {

// The text before the ellipsis that cuts a title off ("…" first, else "..."), trimmed.
std::optional<QString> prefixBeforeEllipsis(const QString& title)
{
    for (const QString& ellipsis : {QStringLiteral("\u2026"), QStringLiteral("...")}) {
        const qsizetype at = title.indexOf(ellipsis);
        if (at >= 0)
            return title.left(at).trimmed();
    }
    return std::nullopt;
}

} // namespace

QString normalizedTitle(const QString& title)
{
    return recent_activity_extraction_detail::foldedCaseAndDiacritics(GenericTabDisplayTitle::cleaned(title).trimmed());
}

QHash<QString, BrowserTabPreviewTarget> matches(const QList<WindowPreviewRecentActivityItem>& items,
                                                const QList<BrowserTabPreviewTarget>& targets)
{
    QList<std::pair<const BrowserTabPreviewTarget*, QString>> candidates;
    for (const BrowserTabPreviewTarget& target : targets) {
        if (!target.isPrivate)
            candidates.append({&target, normalizedTitle(target.title)});
    }

    // The one candidate passing the test, or none when none or several do.
    const auto single = [&](auto&& test) -> const BrowserTabPreviewTarget* {
        const BrowserTabPreviewTarget* found = nullptr;
        for (const auto& [target, title] : candidates) {
            if (!test(title))
                continue;
            if (found)
                return nullptr;
            found = target;
        }
        return found;
    };

    QHash<QString, BrowserTabPreviewTarget> result;
    for (const WindowPreviewRecentActivityItem& item : items) {
        if (item.kind == WindowPreviewRecentActivityKind::recentFolder)
            continue;
        const QString title = normalizedTitle(item.title);
        if (const auto* exact = single([&](const QString& candidate) { return candidate == title; })) {
            result.insert(item.id, *exact);
            continue;
        }
        const std::optional<QString> prefix = prefixBeforeEllipsis(item.title);
        if (!prefix || graphemeCount(*prefix) < minimumPrefixLength)
            continue;
        const QString normalizedPrefix = normalizedTitle(*prefix);
        if (const auto* cut = single([&](const QString& candidate) { return candidate.startsWith(normalizedPrefix); }))
            result.insert(item.id, *cut);
    }
    return result;
}

QSet<QString> privateTitleItemIDs(const QList<WindowPreviewRecentActivityItem>& items,
                                  const QList<BrowserTabPreviewTarget>& targets)
{
    QStringList privateTitles;
    for (const BrowserTabPreviewTarget& target : targets) {
        if (target.isPrivate)
            privateTitles << normalizedTitle(target.title);
    }
    QSet<QString> result;
    if (privateTitles.isEmpty())
        return result;
    for (const WindowPreviewRecentActivityItem& item : items) {
        if (item.kind == WindowPreviewRecentActivityKind::recentFolder)
            continue;
        if (privateTitles.contains(normalizedTitle(item.title))) {
            result.insert(item.id);
            continue;
        }
        const std::optional<QString> prefix = prefixBeforeEllipsis(item.title);
        if (!prefix || graphemeCount(*prefix) < minimumPrefixLength)
            continue;
        const QString normalizedPrefix = normalizedTitle(*prefix);
        if (std::any_of(privateTitles.cbegin(), privateTitles.cend(),
                        [&](const QString& title) { return title.startsWith(normalizedPrefix); }))
            result.insert(item.id);
    }
    return result;
}

size_t version(const QList<BrowserTabPreviewTarget>& targets)
{
    size_t hash = QHashSeed::globalSeed();
    for (const BrowserTabPreviewTarget& target : targets) {
        hash = qHashMulti(hash, target.id, target.title);
        hash = target.url ? qHashMulti(hash, 1, *target.url) : qHashMulti(hash, 0);
        hash = target.faviconData ? qHashMulti(hash, 1, *target.faviconData) : qHashMulti(hash, 0);
        hash = qHashMulti(hash, target.faviconIsFallback, target.isPrivate);
    }
    return hash;
}

} // namespace WindowPreviewRecentActivityFaviconResolver

} // namespace quaymark
