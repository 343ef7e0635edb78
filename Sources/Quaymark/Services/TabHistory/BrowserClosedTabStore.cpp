#include "Services/TabHistory/BrowserClosedTabStore.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/TabHistory/BrowserTabRecentStore.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quaymark {

namespace browser_closed_tab_store_detail {

constexpr double closedTabReferenceDateUnixSeconds = 978307200;

BrowserClosedTabStore*& closedTabSharedInstance()
{
    static BrowserClosedTabStore* store = nullptr;
    return store;
}

// A complete read that found no address for a tab keeps the one its browser's reference knew at
// the same place under the same title, where no other tab of the read has it: a browser tells a
// tab's address a moment after the tab is selected, and a close right after such a read would
// otherwise go unrecorded.
QList<BrowserClosedTabStore::OpenTab> keepingKnownAddresses(QList<BrowserClosedTabStore::OpenTab> read,
                                                            const QList<BrowserClosedTabStore::OpenTab>& reference)
{
    if (read.size() != reference.size())
        return read;
    QSet<QString> held;
    for (const BrowserClosedTabStore::OpenTab& tab : std::as_const(read))
        if (!tab.url.trimmed().isEmpty())
            held.insert(tab.url);
    for (qsizetype i = 0; i < read.size(); ++i) {
        const BrowserClosedTabStore::OpenTab& known = reference[i];
        if (read[i].url.trimmed().isEmpty() && read[i].title == known.title && !known.url.trimmed().isEmpty()
            && !held.contains(known.url))
            read[i].url = known.url;
    }
    return read;
}

QString describedTabs(const QList<BrowserClosedTabStore::OpenTab>& tabs)
{
    QStringList described;
    for (const BrowserClosedTabStore::OpenTab& tab : tabs)
        described << tab.title + QStringLiteral(" <") + tab.url + u'>';
    return u'[' + described.join(QStringLiteral(", ")) + u']';
}

// The tabs of the reference that a read with `dropped` tabs fewer no longer holds, at most that
// many, in the reference's order. A tab is matched first by its address; then a tab either read
// found no address for is matched by its title with a tab the other read holds unmatched, and
// two tabs without an address with each other. A tab of the reference without an address is
// never listed, and one left unmatched takes one of the places of the drop: it may be the one
// closed.
QList<const BrowserClosedTabStore::OpenTab*> closedCandidates(const QList<BrowserClosedTabStore::OpenTab>& previous,
                                                              const QList<BrowserClosedTabStore::OpenTab>& now, qsizetype dropped)
{
    using OpenTab = BrowserClosedTabStore::OpenTab;
    const auto hasAddress = [](const OpenTab& tab) { return !tab.url.trimmed().isEmpty(); };
    QList<const OpenTab*> left;
    for (const OpenTab& tab : now)
        left.append(&tab);
    const auto take = [&left](const std::function<bool(const OpenTab&)>& matches) {
        const auto found = std::find_if(left.begin(), left.end(), [&](const OpenTab* tab) { return matches(*tab); });
        if (found == left.end())
            return false;
        left.erase(found);
        return true;
    };
    QList<const OpenTab*> unmatched;
    for (const OpenTab& tab : previous)
        if (!hasAddress(tab) || !take([&tab](const OpenTab& other) { return other.url == tab.url; }))
            unmatched.append(&tab);
    QList<const OpenTab*> candidates;
    qsizetype places = dropped;
    for (const OpenTab* tab : std::as_const(unmatched)) {
        const bool addressed = hasAddress(*tab);
        if (take([&](const OpenTab& other) { return other.title == tab->title && (!addressed || !hasAddress(other)); }))
            continue;
        if (!addressed && take([&](const OpenTab& other) { return !hasAddress(other); }))
            continue;
        if (addressed)
            candidates.append(tab);
        else
            --places;
    }
    if (candidates.size() > places)
        candidates.resize(std::max<qsizetype>(0, places));
    return candidates;
}

} // namespace browser_closed_tab_store_detail

using namespace browser_closed_tab_store_detail;

BrowserClosedTabStore::BrowserClosedTabStore(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_saver(*m_deps.scheduler, m_deps.runtime, runtimeKey, saveDelay, this,
              [this]() -> std::optional<QByteArray> { return encode(m_entries); })
{
    if (m_deps.runtime) {
        if (const std::optional<QByteArray> bytes = m_deps.runtime->data(runtimeKey)) {
            if (std::optional<QList<Entry>> stored = decode(*bytes))
                m_entries = std::move(*stored);
        }
    }
}

BrowserClosedTabStore::~BrowserClosedTabStore()
{
    if (closedTabSharedInstance() == this)
        closedTabSharedInstance() = nullptr;
}

BrowserClosedTabStore* BrowserClosedTabStore::shared()
{
    return closedTabSharedInstance();
}

void BrowserClosedTabStore::installShared(BrowserClosedTabStore* store)
{
    closedTabSharedInstance() = store;
}

QDateTime BrowserClosedTabStore::now() const
{
    return m_deps.scheduler->clock().now();
}

void BrowserClosedTabStore::setExpandedShortcutID(const std::optional<QUuid>& id)
{
    if (id == m_expandedShortcutID)
        return;
    m_expandedShortcutID = id;
    Q_EMIT expandedShortcutIDChanged();
}

void BrowserClosedTabStore::noteOpenTabs(const QList<OpenTab>& tabs, const QSet<QString>& completeBundles,
                                         const QDateTime& at)
{
    QHash<QString, QList<OpenTab>> current;
    for (const OpenTab& tab : tabs)
        current[tab.bundleIdentifier].append(tab);

    // The reference of each browser is its last complete inventory.
    QHash<QString, QList<OpenTab>> next = m_previousByBundle.value_or(QHash<QString, QList<OpenTab>>());
    for (const QString& bundle : completeBundles) {
        const auto read = current.constFind(bundle);
        if (read != current.constEnd())
            next.insert(bundle, keepingKnownAddresses(*read, next.value(bundle)));
        else
            next.remove(bundle);
    }
    if (!m_previousByBundle) {
        m_previousByBundle = std::move(next);
        return;
    }

    QList<Entry> closed;
    QList<FaviconCapture> captures;
    for (auto it = m_previousByBundle->cbegin(); it != m_previousByBundle->cend(); ++it) {
        const QString& bundle = it.key();
        if (!completeBundles.contains(bundle))
            continue;
        const QList<OpenTab>& previous = it.value();
        const QList<OpenTab> now = current.value(bundle);
        const qsizetype dropped = previous.size() - now.size();
        if (dropped < 1)
            continue;
        QStringList recorded;
        for (const OpenTab* gone : closedCandidates(previous, now, dropped)) {
            const OpenTab& tab = *gone;
            recorded << tab.url;
            closed.append(Entry{tab.url, tab.title, bundle, at});
            if (!tab.iconData)
                continue;
            if (auto key = BrowserTabFaviconKey::make(bundle, tab.url, false))
                captures.append(FaviconCapture{std::move(*key), *tab.iconData, BrowserTabFaviconSource::browserDatabase, tab.title});
        }
        if (m_deps.log)
            m_deps.log(QStringLiteral("%1 holds %2 tabs fewer: before %3, now %4; closed [%5]")
                           .arg(bundle).arg(dropped).arg(describedTabs(previous), describedTabs(now), recorded.join(QStringLiteral(", "))));
    }
    m_previousByBundle = std::move(next);
    if (closed.isEmpty())
        return;
    if (!captures.isEmpty() && m_deps.storeFavicons)
        m_deps.storeFavicons(std::move(captures));

    // A newer close of an address in a browser replaces that browser's older entry only.
    QSet<std::pair<QString, QString>> closedPages;
    for (const Entry& entry : std::as_const(closed))
        closedPages.insert({entry.bundleIdentifier, entry.url});
    QList<Entry> list = std::move(closed);
    for (const Entry& entry : std::as_const(m_entries)) {
        if (!closedPages.contains({entry.bundleIdentifier, entry.url}))
            list.append(entry);
    }
    if (list.size() > capacity)
        list.resize(capacity);
    publish(std::move(list));
}

void BrowserClosedTabStore::publish(QList<Entry> entries)
{
    m_entries = std::move(entries);
    Q_EMIT entriesChanged();
    m_saver.schedule();
}

void BrowserClosedTabStore::reopen(const Entry& entry)
{
    QList<Entry> kept = m_entries;
    kept.removeIf([&](const Entry& e) { return e.url == entry.url && e.bundleIdentifier == entry.bundleIdentifier; });
    publish(std::move(kept));

    const QDateTime at = now();
    if (!entry.title.isEmpty()) {
        m_reopenedTitles.removeIf(
            [&](const auto& pair) { return pair.value().at.msecsTo(at) >= reopenedTitleLifetime.count(); });
        m_reopenedTitles.insert(comparable(entry.url), RememberedTitle{entry.title, at});
    }
    if (m_deps.recentStore)
        m_deps.recentStore->noteReopened(entry.bundleIdentifier, entry.url, at);

    const QUrl url(entry.url, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        return;
    if (m_deps.workspace)
        open(m_deps.workspace, url, entry.bundleIdentifier);
}

QCoro::Task<void> BrowserClosedTabStore::open(std::shared_ptr<platform::Workspace> workspace, QUrl url,
                                              QString bundleIdentifier)
{
    // Not installed: the default handler opens it. A failure is not reported.
    const QString application = workspace->applicationPath(bundleIdentifier).value_or(QString());
    (void)co_await workspace->openUrl(url, application);
}

QString BrowserClosedTabStore::displayTitle(const QString& title, const std::optional<QString>& url) const
{
    if (m_reopenedTitles.isEmpty() || !url)
        return title;
    const QString key = comparable(*url);
    const auto found = m_reopenedTitles.constFind(key);
    if (found == m_reopenedTitles.constEnd())
        return title;
    if (found->at.msecsTo(now()) >= reopenedTitleLifetime.count())
        return title;
    const QString shown = comparable(title);
    if (shown.isEmpty() || key.startsWith(shown))
        return found->title;
    return title;
}

QString BrowserClosedTabStore::comparable(const QString& url)
{
    QString text = url.trimmed().toLower();
    if (text.startsWith(QLatin1String("https://")))
        text.remove(0, 8);
    if (text.startsWith(QLatin1String("http://")))
        text.remove(0, 7);
    if (text.startsWith(QLatin1String("www.")))
        text.remove(0, 4);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QByteArray BrowserClosedTabStore::encode(const QList<Entry>& entries)
{
    QJsonArray array;
    for (const Entry& entry : entries) {
        QJsonObject object;
        object.insert(QStringLiteral("url"), entry.url);
        object.insert(QStringLiteral("title"), entry.title);
        object.insert(QStringLiteral("bundleIdentifier"), entry.bundleIdentifier);
        object.insert(QStringLiteral("closedAt"),
                      double(entry.closedAt.toMSecsSinceEpoch()) / 1000.0 - closedTabReferenceDateUnixSeconds);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<BrowserClosedTabStore::Entry>> BrowserClosedTabStore::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Entry> entries;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue url = object.value(QStringLiteral("url"));
        const QJsonValue title = object.value(QStringLiteral("title"));
        const QJsonValue bundle = object.value(QStringLiteral("bundleIdentifier"));
        const QJsonValue closedAt = object.value(QStringLiteral("closedAt"));
        if (!url.isString() || !title.isString() || !bundle.isString() || !closedAt.isDouble())
            return std::nullopt;
        const double seconds = closedAt.toDouble() + closedTabReferenceDateUnixSeconds;
        entries.append(Entry{url.toString(), title.toString(), bundle.toString(),
                             QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC)});
    }
    return entries;
}

void BrowserClosedTabStore::flush()
{
    m_saver.flush();
}

} // namespace quaymark
