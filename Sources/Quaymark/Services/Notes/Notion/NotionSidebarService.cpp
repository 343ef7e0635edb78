#include "Services/Notes/Notion/NotionSidebarService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Notes/Notion/NotionAccountScope.hpp"
#include "Services/Notes/Notion/NotionBlockRecords.hpp"
#include "Services/Notes/NotionLevelDB.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QThread>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <limits>
#include <variant>
#include <vector>

namespace quaymark {

namespace {

using ReadKind = NotionSidebarReadResult::Kind;

QString notionGroupTitle(NotionSidebarGroupKind kind)
{
    switch (kind) {
    case NotionSidebarGroupKind::Recents: return QuaymarkL10n::text(QStringLiteral("notion.recents"), QStringLiteral("Recents"));
    case NotionSidebarGroupKind::Favorites:
        return QuaymarkL10n::text(QStringLiteral("notion.favorites"), QStringLiteral("Favorites"));
    case NotionSidebarGroupKind::PrivatePages:
        return QuaymarkL10n::text(QStringLiteral("notion.privatePages"), QStringLiteral("Private"));
    case NotionSidebarGroupKind::Files: break;
    }
    return rawValue(kind);
}

QString notionLowerID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// A read's one pass over the cache: the running total, the flag and what every step shares.
class NotionPageWalk {
public:
    NotionPageWalk(NotionCacheDatabase& database, const NotionSidebarSource& source, const QSet<QUuid>& expanded,
                   const NotionSidebarCancellation& cancellation)
        : m_database(database)
        , m_source(source)
        , m_expanded(expanded)
        , m_cancellation(cancellation)
    {
    }

    int count() const { return m_count; }
    bool incomplete() const { return m_incomplete; }
    void markIncomplete() { m_incomplete = true; }

    // Adds the page and its unfolded sub-pages in pre-order. The tree comes from another
    // program, so it is walked with a stack of its own, never by recursion.
    std::expected<void, NotionCacheFailure> append(const QString& topID, QList<NotionSidebarEntry>& entries)
    {
        struct Pending {
            QString id;
            QList<QUuid> path;
        };
        std::vector<Pending> stack;
        stack.push_back({topID, {}});
        while (!stack.empty()) {
            Pending item = std::move(stack.back());
            stack.pop_back();
            if (m_cancellation.isCancelled())
                return std::unexpected(NotionCacheFailure{ReadKind::Cancelled});
            if (m_count > NotionSidebarService::maximumEntries - 1 || item.path.size() > NotionSidebarService::maximumAncestors) {
                m_incomplete = true;
                continue;
            }
            const std::optional<QUuid> id = NotionBlockRecords::hyphenatedUuid(item.id);
            if (!id || item.path.contains(*id))
                continue;
            auto row = m_database.page(item.id, m_source);
            if (!row)
                return std::unexpected(row.error());
            if (!*row)
                continue;
            const NotionCacheRow& page = **row;
            auto icon = this->icon(page.value(1));
            if (!icon)
                return std::unexpected(icon.error());
            NotionSidebarEntry entry;
            entry.id = *id;
            entry.source = m_source;
            entry.title = NotionBlockRecords::title(page.value(0));
            entry.icon = *icon;
            entry.ancestors = item.path;
            entry.hasChildren = page.value(2) == QStringLiteral("1");
            entries.append(entry);
            ++m_count;
            if (!entry.hasChildren || !m_expanded.contains(*id))
                continue;
            auto children = this->children(item.id, page.value(3));
            if (!children)
                return std::unexpected(children.error());
            QList<QUuid> path = item.path;
            path.append(*id);
            for (auto child = children->crbegin(); child != children->crend(); ++child)
                stack.push_back({*child, path});
        }
        return {};
    }

private:
    NotionCacheResult<std::optional<NotionSidebarIcon>> icon(const std::optional<QString>& stored)
    {
        static const QString customPrefix = QStringLiteral("notion://custom_emoji/");
        if (stored && stored->startsWith(customPrefix)) {
            if (const std::optional<QUuid> emoji = NotionBlockRecords::hyphenatedUuid(QStringView(*stored).mid(customPrefix.size()))) {
                auto rows = m_database.query(
                    QStringLiteral("SELECT url FROM custom_emoji WHERE id=? AND meta_user_id=? AND alive=1 LIMIT 1"),
                    {notionLowerID(*emoji), m_source.userID});
                if (!rows)
                    return std::unexpected(rows.error());
                if (rows->isEmpty())
                    return std::optional<NotionSidebarIcon>();
                return NotionSidebarIcon::parse(rows->first().value(0));
            }
        }
        return NotionSidebarIcon::parse(stored);
    }

    // The visible sub-pages in the order of the page's content list, the unlisted ones after.
    NotionCacheResult<QStringList> children(const QString& pageID, const std::optional<QString>& content)
    {
        const QString statement =
            QStringLiteral("SELECT id FROM block WHERE parent_id=? AND meta_user_id=? AND space_id=? AND type IN ")
            + NotionCacheDatabase::pageTypeList()
            + QStringLiteral(" AND alive=1 AND coalesce(meta_role,'reader')!='none' LIMIT 201");
        auto rows = m_database.query(statement, {pageID, m_source.userID, m_source.spaceID});
        if (!rows)
            return std::unexpected(rows.error());
        QHash<QString, int> positions;
        const QStringList listed = NotionBlockRecords::ids(content);
        for (int i = 0; i < listed.size(); ++i) {
            if (!positions.contains(listed.at(i)))
                positions.insert(listed.at(i), i);
        }
        QStringList ids;
        for (const NotionCacheRow& row : *rows) {
            if (row.value(0) && !row.value(0)->isEmpty())
                ids.append(*row.value(0));
        }
        const auto position = [&](const QString& id) { return positions.value(id, std::numeric_limits<int>::max()); };
        std::sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
            const int pa = position(a);
            const int pb = position(b);
            return pa != pb ? pa < pb : a < b;
        });
        return ids;
    }

    NotionCacheDatabase& m_database;
    const NotionSidebarSource& m_source;
    const QSet<QUuid>& m_expanded;
    const NotionSidebarCancellation& m_cancellation;
    int m_count = 0;
    bool m_incomplete = false;
};

} // namespace

struct NotionSidebarService::State {
    Options options;
    NotionRecents recents;
    bool readsLocalStorageFolder = true; // false: the options' own lookup answers the recents

    QString databasePath() const { return QDir(options.directory).filePath(QStringLiteral("notion.db")); }
    std::optional<QDateTime> launchDate(qint32 pid) const
    {
        return options.session ? options.session(pid) : std::nullopt;
    }

    void prepare() const
    {
        if (options.prepare)
            options.prepare();
    }

    NotionSidebarReadResult read(qint32 pid, const QSet<QUuid>& expanded, const std::shared_ptr<NotionSidebarCancellation>& cancellation)
    {
        prepare();
        const std::optional<QDateTime> launched = launchDate(pid);
        if (!launched)
            return NotionSidebarReadResult::of(ReadKind::Unavailable);
        auto database = NotionCacheDatabase::open(databasePath(), cancellation, options.readBudget);
        if (!database)
            return NotionSidebarReadResult::of(database.error().result);
        auto scope = NotionAccountScope::read(options.directory, **database);
        if (!scope)
            return NotionSidebarReadResult::of(scope.error().result);
        const NotionSidebarSource source{pid, launched, scope->userID, scope->spaceID};
        auto view = (*database)->query(
            QStringLiteral("SELECT bookmarked_pages,private_pages FROM space_view WHERE meta_user_id=? AND space_id=? AND alive=1 LIMIT 1"),
            {source.userID, source.spaceID});
        if (!view)
            return NotionSidebarReadResult::of(view.error().result);
        if (view->isEmpty())
            return NotionSidebarReadResult::of(ReadKind::AccountUnavailable);
        const QStringList favorites = NotionBlockRecords::ids(view->first().value(0));
        const QStringList privatePages = NotionBlockRecords::ids(view->first().value(1));
        const QStringList recentIDs = recents.ids(NotionRecents::folder(options.directory), source.userID, source.spaceID);

        NotionPageWalk walk(**database, source, expanded, *cancellation);
        QList<NotionSidebarGroup> groups;
        const std::pair<NotionSidebarGroupKind, const QStringList*> lists[] = {
            {NotionSidebarGroupKind::Recents, &recentIDs},
            {NotionSidebarGroupKind::Favorites, &favorites},
            {NotionSidebarGroupKind::PrivatePages, &privatePages},
        };
        for (const auto& [kind, ids] : lists) {
            QSet<QString> seen;
            QList<NotionSidebarEntry> entries;
            for (const QString& id : *ids) {
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                if (walk.count() >= maximumEntries) {
                    walk.markIncomplete();
                    break;
                }
                auto appended = walk.append(id, entries);
                if (!appended) {
                    if (appended.error().result == ReadKind::Busy && walk.count() >= 1) {
                        walk.markIncomplete();
                        break;
                    }
                    return NotionSidebarReadResult::of(appended.error().result);
                }
            }
            if (kind == NotionSidebarGroupKind::Recents && !entries.isEmpty())
                NotionBlockRecords::stampEditedTimes(entries, **database, source);
            if (!entries.isEmpty())
                groups.append(NotionSidebarGroup{kind, notionGroupTitle(kind), entries});
            if (walk.incomplete())
                break;
        }
        if (launchDate(pid) != launched)
            return NotionSidebarReadResult::of(ReadKind::Cancelled);
        if (cancellation->isCancelled())
            return NotionSidebarReadResult::of(ReadKind::Cancelled);
        return NotionSidebarReadResult::of(NotionSidebarSnapshot{source, groups, walk.incomplete()});
    }

    // The entry's page row when the entry still stands for what Notion shows.
    struct Current {
        NotionCacheRow page;
        std::unique_ptr<NotionCacheDatabase> database;
    };
    using Check = std::variant<Current, NotionSidebarOpenResult>;
    Check current(const NotionSidebarEntry& entry)
    {
        prepare();
        const std::optional<QDateTime> launched = launchDate(entry.source.pid);
        if (!launched || !entry.source.launchedAt || *launched != *entry.source.launchedAt)
            return NotionSidebarOpenResult::Unavailable;
        const auto stale = [](const NotionCacheFailure& failure) {
            return failure.result == ReadKind::PermissionRequired ? NotionSidebarOpenResult::PermissionRequired
                                                              : NotionSidebarOpenResult::TargetStale;
        };
        auto database = NotionCacheDatabase::open(databasePath(), std::make_shared<NotionSidebarCancellation>(), options.readBudget);
        if (!database)
            return stale(database.error());
        auto scope = NotionAccountScope::read(options.directory, **database);
        if (!scope)
            return stale(scope.error());
        if (scope->userID != entry.source.userID || scope->spaceID != entry.source.spaceID)
            return NotionSidebarOpenResult::TargetStale;
        auto row = (*database)->page(notionLowerID(entry.id), entry.source);
        if (!row)
            return stale(row.error());
        if (!*row)
            return NotionSidebarOpenResult::TargetStale;
        return Current{**row, std::move(*database)};
    }

    std::optional<QString> excerpt(const NotionSidebarEntry& entry)
    {
        Check checked = current(entry);
        auto* found = std::get_if<Current>(&checked);
        if (!found)
            return std::nullopt;
        const QStringList content = NotionBlockRecords::ids(found->page.value(3)).mid(0, excerptBlockLimit);
        if (content.isEmpty())
            return std::nullopt;
        QStringList placeholders;
        placeholders.fill(QStringLiteral("?"), content.size());
        QStringList arguments = content;
        arguments << entry.source.userID << entry.source.spaceID;
        auto rows = found->database->query(
            QStringLiteral("SELECT id,type,CASE WHEN json_valid(properties) THEN json_extract(properties,'$.title') END FROM block WHERE id IN (")
                + placeholders.join(u',') + QStringLiteral(") AND meta_user_id=? AND space_id=? AND alive=1"),
            arguments);
        if (!rows)
            return std::nullopt;
        static const QSet<QString> textTypes{
            QStringLiteral("text"),     QStringLiteral("header"),        QStringLiteral("sub_header"),
            QStringLiteral("sub_sub_header"), QStringLiteral("bulleted_list"), QStringLiteral("numbered_list"),
            QStringLiteral("to_do"),    QStringLiteral("toggle"),        QStringLiteral("quote"),
            QStringLiteral("callout"),  QStringLiteral("code"),          QStringLiteral("page"),
        };
        QHash<QString, QString> texts;
        for (const NotionCacheRow& row : *rows) {
            if (!row.value(0) || !row.value(1) || !textTypes.contains(*row.value(1)))
                continue;
            if (const std::optional<QString> text = NotionBlockRecords::plainText(row.value(2)))
                texts.insert(*row.value(0), *text);
        }
        QStringList lines;
        qsizetype total = 0;
        for (const QString& id : content) {
            const auto text = texts.constFind(id);
            if (text == texts.constEnd())
                continue;
            lines.append(*text);
            total += NotesText::characterCount(*text);
            if (total > excerptCharacterLimit - 1)
                break;
        }
        const QString excerpt = NotesText::firstCharacters(lines.join(u'\n'), excerptCharacterLimit);
        if (excerpt.isEmpty())
            return std::nullopt;
        return excerpt;
    }
};

namespace {

NotionSidebarService::Options withLocalStorage(NotionSidebarService::Options options)
{
    if (!options.localStorage)
        options.localStorage = [](QByteArrayView suffix, const QString& folder) { return NotionLevelDB::value(suffix, folder); };
    return options;
}

} // namespace

NotionSidebarService::NotionSidebarService(Options options)
    : m_state(std::make_shared<State>(
          State{withLocalStorage(options), NotionRecents(withLocalStorage(options).localStorage), !options.localStorage}))
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("Quaymark.NotionSidebar")))
{
}

NotionSidebarService::~NotionSidebarService() = default;

QCoro::Task<NotionSidebarReadResult> NotionSidebarService::read(qint32 pid, QSet<QUuid> expandedPages,
                                                                std::shared_ptr<NotionSidebarCancellation> cancellation)
{
    // The parameters stay as they came: the job takes copies of its own.
    std::shared_ptr<NotionSidebarCancellation> token = cancellation;
    if (!token)
        token = std::make_shared<NotionSidebarCancellation>();
    const std::shared_ptr<State> state = m_state;
    const QSet<QUuid> expanded = expandedPages;
    QFuture<NotionSidebarReadResult> done =
        m_queue->submit([state, pid, expanded, token] { return state->read(pid, expanded, token); });
    co_return co_await done;
}

QCoro::Task<NotionSidebarOpenResult> NotionSidebarService::open(NotionSidebarEntry entry, std::function<void()> prepare)
{
    // Everything the awaits need lives in named locals of the frame.
    const std::shared_ptr<State> state = m_state;
    const NotionSidebarEntry target = entry;
    QFuture<NotionSidebarOpenResult> checking = m_queue->submit([state, target] {
        State::Check check = state->current(target);
        if (const auto* result = std::get_if<NotionSidebarOpenResult>(&check))
            return *result;
        return NotionSidebarOpenResult::Opened;
    });
    const NotionSidebarOpenResult checked = co_await checking;
    if (checked != NotionSidebarOpenResult::Opened)
        co_return checked;
    const std::optional<QDateTime> launched = state->launchDate(target.source.pid);
    if (!launched || !target.source.launchedAt || *launched != *target.source.launchedAt)
        co_return NotionSidebarOpenResult::Unavailable;
    if (prepare)
        prepare();
    if (!state->options.opener)
        co_return NotionSidebarOpenResult::Unavailable;
    const QUrl url = target.url();
    QCoro::Task<bool> handing = state->options.opener(url);
    const bool opened = co_await handing;
    co_return opened ? NotionSidebarOpenResult::Opened : NotionSidebarOpenResult::Unavailable;
}

QCoro::Task<std::optional<QString>> NotionSidebarService::excerpt(NotionSidebarEntry entry)
{
    const std::shared_ptr<State> state = m_state;
    const NotionSidebarEntry target = entry;
    QFuture<std::optional<QString>> reading = m_queue->submit([state, target] { return state->excerpt(target); });
    co_return co_await reading;
}

std::optional<QString> NotionSidebarService::currentExcerptNow(qint32 pid, const QUuid& page, const QString& userID)
{
    Q_ASSERT(!m_queue->isCurrent());
    return m_queue
        ->submit([state = m_state, pid, page, userID]() -> std::optional<QString> {
            state->prepare();
            const std::optional<QDateTime> launched = state->launchDate(pid);
            if (!launched)
                return std::nullopt;
            auto database = NotionCacheDatabase::open(state->databasePath(), std::make_shared<NotionSidebarCancellation>(),
                                                      state->options.readBudget);
            if (!database)
                return std::nullopt;
            auto scope = NotionAccountScope::read(state->options.directory, **database);
            if (!scope || scope->userID != userID)
                return std::nullopt;
            database->reset();
            NotionSidebarEntry entry;
            entry.id = page;
            entry.source = NotionSidebarSource{pid, launched, scope->userID, scope->spaceID};
            return state->excerpt(entry);
        })
        .result();
}

bool NotionSidebarService::isWatchedChange(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (QStringView(path).mid(slash + 1).startsWith(QLatin1String("notion.db")))
        return true;
    if (path.contains(QLatin1String("/Partitions/notion/Local Storage/leveldb/")))
        return true;
    return path.endsWith(QLatin1String("/Notion/state.json"));
}

std::optional<NotionSidebarChangeWatch> NotionSidebarService::changeWatch(const NotionSidebarSource&) const
{
    return NotionSidebarChangeWatch{{m_state->options.directory}, &NotionSidebarService::isWatchedChange};
}

std::optional<NotionSidebarReadInputs> NotionSidebarService::readInputs(qint32 pid) const
{
    const State& state = *m_state;
    if (!state.readsLocalStorageFolder)
        return std::nullopt;
    NotionSidebarReadInputs inputs;
    inputs.launched = state.launchDate(pid);
    const QDir directory(state.options.directory);
    for (const char* name : {"notion.db", "notion.db-wal", "notion.db-shm", "notion.db-journal", "state.json"})
        inputs.files.append(FileStamp::of(directory.filePath(QLatin1String(name))));
    // The folder's stamp moves when a file comes or goes; each file's when it is written.
    const QString recents = NotionRecents::folder(state.options.directory);
    inputs.files.append(FileStamp::of(recents));
    for (const QFileInfo& entry : QDir(recents).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        inputs.files.append(FileStamp::of(entry.filePath()));
    return inputs;
}

} // namespace quaymark
