#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"

#include "Foundation/NativePath.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Ordering/CollatedNameSorter.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationCategoryCatalog.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationInstallDatePolicy.hpp"

#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace quaymark::ApplicationCatalogScan {

namespace {

// a < b in the byte order of their UTF-8 (QString::toUtf8), made only for a text holding a lone
// surrogate: elsewhere that order is the order of code points.
bool utf8Before(QStringView a, QStringView b, bool aPlain, bool bPlain)
{
    if (!aPlain || !bPlain)
        return a.toUtf8() < b.toUtf8();
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogate pairs stand for code points above every other unit.
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y;
    }
    return a.size() < b.size();
}

// True when every surrogate of the text is one of a pair.
bool hasOnlySurrogatePairs(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

LaunchpadAppCatalogSignature catalogSignature(const QList<LaunchpadAppCatalogEntry>& entries)
{
    std::vector<char> plain(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        plain[size_t(i)] = hasOnlySurrogatePairs(entries[i].path);
    const auto before = [&](qsizetype a, qsizetype b) {
        return utf8Before(entries[a].path, entries[b].path, plain[size_t(a)], plain[size_t(b)]);
    };
    std::vector<qsizetype> order(size_t(entries.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // A walk of one folder finds its entries in that order already.
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    LaunchpadAppCatalogSignature signature;
    signature.apps.reserve(entries.size());
    for (const qsizetype i : order) {
        const LaunchpadAppCatalogEntry& entry = entries[i];
        signature.apps.append(LaunchpadAppSignature{entry.path, entry.createdAt, entry.modifiedAt, entry.addedAt, entry.lastUsedAt});
    }
    return signature;
}

namespace {

// The stretches of two walks between what they share at their start and end: [head, oldEnd) of
// the one before, [head, newEnd) of the one after.
struct WalkDifference {
    qsizetype head = 0;
    qsizetype oldEnd = 0;
    qsizetype newEnd = 0;
};

WalkDifference walkDifference(const QList<LaunchpadAppCatalogEntry>& before, const QList<LaunchpadAppCatalogEntry>& after)
{
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < common && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    return WalkDifference{head, before.size() - tail, after.size() - tail};
}

WalkChange walkChange(const WalkDifference& difference, const QList<LaunchpadAppCatalogEntry>& before,
                      const QList<LaunchpadAppCatalogEntry>& after)
{
    const auto [head, oldEnd, newEnd] = difference;
    if (head == oldEnd && head == newEnd)
        return WalkChange::none;
    if (oldEnd != newEnd)
        return WalkChange::entries;
    for (qsizetype i = head; i < oldEnd; ++i) {
        const LaunchpadAppCatalogEntry& a = before.at(i);
        const LaunchpadAppCatalogEntry& b = after.at(i);
        if (a.path != b.path || a.createdAt != b.createdAt || a.modifiedAt != b.modifiedAt || a.addedAt != b.addedAt)
            return WalkChange::entries;
    }
    return WalkChange::lastUsed;
}

LaunchpadAppCatalogSignature catalogSignatureAfter(const WalkDifference& difference, LaunchpadAppCatalogSignature previous,
                                                   const QList<LaunchpadAppCatalogEntry>& before,
                                                   const QList<LaunchpadAppCatalogEntry>& after)
{
    // Past this many entries between the shared start and end, the signature is made whole.
    constexpr qsizetype mostPatched = 64;
    const auto [head, oldEnd, newEnd] = difference;
    if (previous.apps.size() != before.size() || (oldEnd - head) + (newEnd - head) > mostPatched)
        return catalogSignature(after);
    const auto at = [](const QList<LaunchpadAppSignature>& apps, const QString& path) {
        const bool plain = hasOnlySurrogatePairs(path);
        return std::lower_bound(apps.cbegin(), apps.cend(), path, [plain](const LaunchpadAppSignature& listed, const QString& sought) {
            return utf8Before(listed.path, sought, hasOnlySurrogatePairs(listed.path), plain);
        }) - apps.cbegin();
    };
    LaunchpadAppCatalogSignature signature = std::move(previous);
    for (qsizetype i = head; i < oldEnd; ++i) {
        const qsizetype found = at(signature.apps, before.at(i).path);
        if (found >= signature.apps.size() || signature.apps.at(found).path != before.at(i).path)
            return catalogSignature(after);
        signature.apps.removeAt(found);
    }
    for (qsizetype i = head; i < newEnd; ++i) {
        const LaunchpadAppCatalogEntry& entry = after.at(i);
        const qsizetype found = at(signature.apps, entry.path);
        // A path found twice: the whole walk is signed.
        if (found < signature.apps.size() && signature.apps.at(found).path == entry.path)
            return catalogSignature(after);
        signature.apps.insert(found, LaunchpadAppSignature{entry.path, entry.createdAt, entry.modifiedAt, entry.addedAt, entry.lastUsedAt});
    }
    return signature;
}

} // namespace

FollowedWalk followWalk(LaunchpadAppCatalogSignature previous, const QList<LaunchpadAppCatalogEntry>& before,
                        const QList<LaunchpadAppCatalogEntry>& after)
{
    const WalkDifference difference = walkDifference(before, after);
    FollowedWalk followed;
    followed.change = walkChange(difference, before, after);
    followed.signature = followed.change == WalkChange::none ? std::move(previous)
                                                             : catalogSignatureAfter(difference, std::move(previous), before, after);
    return followed;
}

std::optional<QString> normalizedAppDisplayName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.endsWith(QLatin1String(".app")))
        return trimmed.chopped(4);
    return trimmed;
}

QString appName(const platform::ApplicationCatalogueFacts& facts, const QString& entryPath)
{
    for (const QString& candidate : {facts.displayName, facts.untranslatedName})
        if (const auto name = normalizedAppDisplayName(candidate))
            return *name;
    return QFileInfo(entryPath).completeBaseName();
}

namespace {

// Names told apart case aside, as their lower case would tell them, without making the lower
// case of plain ASCII: a name's key is itself when it is all ASCII, else its lower case, and keys
// are compared with ASCII letters folded (lower case never holds an ASCII capital). Keys are
// views of the candidates (which outlive the collector) or of the lower cases it keeps.
class SearchNameCollector {
public:
    explicit SearchNameCollector(const QString& primaryName)
    {
        if (auto primary = normalizedAppDisplayName(primaryName)) {
            m_primary = std::move(*primary);
            m_seen.append(key(m_primary));
        }
    }

    void reserve(qsizetype count) { m_names.reserve(count); }

    void add(const QString& candidate)
    {
        const QStringView trimmed = QStringView(candidate).trimmed();
        if (trimmed.isEmpty())
            return;
        const QStringView text = trimmed.endsWith(QLatin1String(".app")) ? trimmed.chopped(4) : trimmed;
        const QStringView textKey = key(text);
        // Few names: a short list searched in turn beats a hash set.
        for (const QStringView seen : m_seen)
            if (sameKey(seen, textKey))
                return;
        m_seen.append(textKey);
        m_names << (text.size() == candidate.size() ? candidate : text.toString());
    }

    QStringList take() { return std::move(m_names); }

private:
    QStringView key(QStringView text)
    {
        for (const QChar c : text)
            if (c.unicode() >= 0x80) {
                m_lowered.append(text.toString().toLower());
                return m_lowered.back();
            }
        return text;
    }
    static bool sameKey(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        const auto folded = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
        for (qsizetype i = 0; i < a.size(); ++i)
            if (folded(a[i].unicode()) != folded(b[i].unicode()))
                return false;
        return true;
    }

    QString m_primary;
    // A moved QString keeps its characters where they are, so the views stay good.
    QVarLengthArray<QString, 4> m_lowered;
    QVarLengthArray<QStringView, 16> m_seen;
    QStringList m_names;
};

} // namespace

QStringList searchNames(const platform::ApplicationCatalogueFacts& facts, const QString& primaryName)
{
    // In turn: GenericName, Keywords, the untranslated name, the program's name.
    SearchNameCollector names(primaryName);
    names.reserve(facts.keywords.size() + 3);
    names.add(facts.genericName);
    for (const QString& keyword : facts.keywords)
        names.add(keyword);
    names.add(facts.untranslatedName);
    names.add(facts.executableName);
    return names.take();
}

std::optional<QDateTime> newestDate(const std::optional<QDateTime>& first, const std::optional<QDateTime>& second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    return *first > *second ? first : second;
}

namespace {

// The record without its dates: what the entry's facts alone make.
std::optional<LaunchpadAppRecord> undatedRecord(const LaunchpadAppCatalogEntry& entry, const platform::ApplicationCatalogueFacts& facts)
{
    LaunchpadAppRecord made;
    made.appURL = NativePath::localFileUrl(entry.path);
    if (facts.identifier && !facts.identifier->isEmpty())
        made.bundleIdentifier = facts.identifier;
    made.id = application_identity_keys::catalogueID(made.bundleIdentifier, made.appURL);
    made.name = appName(facts, entry.path);
    if (made.name.isEmpty())
        return std::nullopt;
    made.searchNames = searchNames(facts, made.name);
    made.category = ApplicationCategoryCatalog::categoryForDesktopCategories(facts.categories);
    return made;
}

void dateRecord(LaunchpadAppRecord& made, const LaunchpadAppCatalogEntry& entry, bool ignoresMetadataAddedAt,
                const ApplicationLaunchHistory::LaunchTimes& history)
{
    made.installedAt = ApplicationInstallDatePolicy::installDate(ignoresMetadataAddedAt, entry.addedAt, entry.createdAt,
                                                                 entry.modifiedAt);
    made.lastUsedAt = history.isEmpty()
                          ? entry.lastUsedAt
                          : newestDate(entry.lastUsedAt, ApplicationLaunchHistory::lastUsedAt(history, made.bundleIdentifier, made.appURL));
}

} // namespace

std::optional<LaunchpadAppRecord> record(const LaunchpadAppCatalogEntry& entry, const platform::ApplicationCatalogueFacts& facts,
                                         bool ignoresMetadataAddedAt, const ApplicationLaunchHistory::LaunchTimes& history)
{
    std::optional<LaunchpadAppRecord> made = undatedRecord(entry, facts);
    if (made)
        dateRecord(*made, entry, ignoresMetadataAddedAt, history);
    return made;
}

namespace {

// The source may be asked on several threads at once: a long catalogue's entry files are read,
// parsed and made records by at most this many threads, each taking entries in turn, one thread per this many
// entries.
constexpr int kCatalogueFactReaders = 4;
constexpr qsizetype kEntriesPerFactReader = 128;

bool sameEntryFile(const LaunchpadAppCatalogEntry& kept, const LaunchpadAppCatalogEntry& found)
{
    return kept.path == found.path && kept.entryID == found.entryID && kept.createdAt == found.createdAt
        && kept.modifiedAt == found.modifiedAt && kept.addedAt == found.addedAt;
}

// Every entry's undated record in order (none where the entry is left out): made from the facts
// the source reads for it, or taken from `previous` where its file is unchanged (not marked in
// `readAnew` then). Long lists are read by several threads.
std::vector<std::shared_ptr<const CatalogueFactsMemo::Read>> catalogueReads(const platform::ApplicationCatalogueSource& source,
                                                     const QList<LaunchpadAppCatalogEntry>& entries,
                                                     const CatalogueFactsMemo* previous, std::vector<char>& readAnew)
{
    std::vector<std::shared_ptr<const CatalogueFactsMemo::Read>> reads(size_t(entries.size()));
    readAnew.assign(size_t(entries.size()), 1);
    std::vector<qsizetype> toRead;
    toRead.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (previous) {
            const auto kept = previous->byPath.constFind(entries.at(i).path);
            if (kept != previous->byPath.constEnd() && sameEntryFile((*kept)->entry, entries.at(i))) {
                reads[size_t(i)] = *kept;
                readAnew[size_t(i)] = 0;
                continue;
            }
        }
        toRead.push_back(i);
    }
    std::atomic<size_t> next{0};
    const auto read = [&] {
        for (size_t at = next++; at < toRead.size(); at = next++) {
            const qsizetype i = toRead[at];
            CatalogueFactsMemo::Read made;
            made.entry = entries.at(i);
            made.entry.lastUsedAt.reset();
            if (const std::optional<platform::ApplicationCatalogueFacts> facts = source.facts(entries.at(i)))
                made.record = undatedRecord(entries.at(i), *facts);
            reads[size_t(i)] = std::make_shared<const CatalogueFactsMemo::Read>(std::move(made));
        }
    };
    const qsizetype readers = std::clamp<qsizetype>(qsizetype(toRead.size()) / kEntriesPerFactReader, 1, kCatalogueFactReaders);
    std::vector<std::thread> helpers;
    for (qsizetype r = 1; r < readers; ++r) {
        try {
            helpers.emplace_back(read);
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer readers
        }
    }
    read();
    for (std::thread& helper : helpers)
        helper.join();
    return reads;
}

} // namespace

FollowingScan scanApplicationCatalog(const platform::ApplicationCatalogueSource& source,
                                     const ApplicationLaunchHistory::LaunchTimes& history,
                                     std::shared_ptr<const CatalogueFactsMemo> previous,
                                     std::optional<QList<LaunchpadAppCatalogEntry>> found,
                                     std::optional<LaunchpadAppCatalogSignature> signature)
{
    const bool given = found && signature;
    const QList<LaunchpadAppCatalogEntry> entries = found ? std::move(*found) : source.entries();
    FollowingScan scan;
    scan.snapshot.signature = given ? std::move(*signature) : catalogSignature(entries);
    QList<std::optional<QDateTime>> added;
    added.reserve(entries.size());
    for (const LaunchpadAppCatalogEntry& entry : entries)
        added.append(entry.addedAt);
    // Whether an entry's added date is taken hangs on the others' (a batch installed at once), and
    // the last use on the history: every record is dated anew.
    std::vector<qint64> addedDates = ApplicationInstallDatePolicy::sortedAddedDates(added);
    QSet<qint64> ignored = ApplicationInstallDatePolicy::sortedAddedDatesToIgnore(
        addedDates, ApplicationInstallDatePolicy::minimumBatchSize, ApplicationInstallDatePolicy::maximumGap);
    std::vector<char> readAnew;
    std::vector<std::shared_ptr<const CatalogueFactsMemo::Read>> reads = catalogueReads(source, entries, previous.get(), readAnew);
    // The memo before, with the reads made anew put in; the scans make it only and never share a
    // memo they change, so one handed over is theirs to patch.
    std::shared_ptr<CatalogueFactsMemo> memo;
    if (previous && previous.use_count() == 1)
        memo = std::const_pointer_cast<CatalogueFactsMemo>(std::move(previous));
    else
        memo = previous ? std::make_shared<CatalogueFactsMemo>(*previous) : std::make_shared<CatalogueFactsMemo>();
    previous.reset();
    if (memo->byPath.isEmpty())
        memo->byPath.reserve(entries.size());
    scan.snapshot.records.reserve(entries.size());
    memo->idCounts.clear();
    memo->idCounts.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const LaunchpadAppCatalogEntry& entry = entries.at(i);
        const CatalogueFactsMemo::Read& read = *reads[size_t(i)];
        if (readAnew[size_t(i)])
            ++scan.factsRead;
        if (read.record && memo->idCounts[read.record->id]++ == 0) {
            if (readAnew[size_t(i)])
                scan.changedIDs.insert(read.record->id);
            LaunchpadAppRecord made = *read.record;
            const bool ignoresAddedAt = entry.addedAt && ignored.contains(entry.addedAt->toMSecsSinceEpoch());
            dateRecord(made, entry, ignoresAddedAt, history);
            scan.snapshot.records.append(std::move(made));
        }
        if (readAnew[size_t(i)])
            memo->byPath.insert(entry.path, reads[size_t(i)]);
    }
    // Paths found once each: a memo larger than the walk keeps entries no longer found.
    if (memo->byPath.size() > entries.size()) {
        QSet<QString> found;
        found.reserve(entries.size());
        for (const LaunchpadAppCatalogEntry& entry : entries)
            found.insert(entry.path);
        memo->byPath.removeIf([&found](decltype(memo->byPath)::iterator kept) { return !found.contains(kept.key()); });
    }
    memo->walk = entries;
    memo->walkReads = std::move(reads);
    memo->addedDates = std::move(addedDates);
    memo->ignoredAddedDates = std::move(ignored);
    memo->history = history;
    scan.memo = std::move(memo);
    scan.entries = entries;
    return scan;
}

std::optional<FollowedRows> followChangedRows(const platform::ApplicationCatalogueSource& source,
                                              const ApplicationLaunchHistory::LaunchTimes& history, CatalogueFactsMemo& memo,
                                              const QList<LaunchpadAppCatalogEntry>& entries,
                                              const QList<LaunchpadAppInfo>& sortedBefore, const QLocale& sortedIn)
{
    // Past this many entries between what the walks share at their start and end, a scan costs less.
    constexpr qsizetype mostChanged = 64;
    const QList<LaunchpadAppCatalogEntry>& before = memo.walk;
    if (size_t(before.size()) != memo.walkReads.size() || history != memo.history)
        return std::nullopt;
    const QCollator collator = nameCollator();
    if (collator.locale() != sortedIn)
        return std::nullopt;
    const auto [head, oldEnd, newEnd] = walkDifference(before, entries);
    if ((oldEnd - head) + (newEnd - head) > mostChanged)
        return std::nullopt;

    // The batches of added dates: only the changed entries' own dates may join or leave one.
    std::vector<qint64> addedDates = memo.addedDates;
    const auto addedOf = [](const LaunchpadAppCatalogEntry& entry) {
        return entry.addedAt && entry.addedAt->isValid() ? std::optional(entry.addedAt->toMSecsSinceEpoch()) : std::nullopt;
    };
    QHash<qint64, std::pair<qsizetype, qsizetype>> changedDates; // date -> entries of it that went, that came
    for (qsizetype i = head; i < oldEnd; ++i)
        if (const std::optional<qint64> date = addedOf(before.at(i))) {
            const auto at = std::lower_bound(addedDates.begin(), addedDates.end(), *date);
            if (at == addedDates.end() || *at != *date)
                return std::nullopt;
            addedDates.erase(at);
            ++changedDates[*date].first;
        }
    for (qsizetype i = head; i < newEnd; ++i)
        if (const std::optional<qint64> date = addedOf(entries.at(i))) {
            addedDates.insert(std::upper_bound(addedDates.begin(), addedDates.end(), *date), *date);
            ++changedDates[*date].second;
        }
    QSet<qint64> ignored = ApplicationInstallDatePolicy::sortedAddedDatesToIgnore(
        addedDates, ApplicationInstallDatePolicy::minimumBatchSize, ApplicationInstallDatePolicy::maximumGap);
    if (ignored != memo.ignoredAddedDates) {
        // A date whose batch changed is the changed entries' alone, before and after.
        const auto counted = [](const std::vector<qint64>& dates, qint64 date) {
            const auto [from, to] = std::equal_range(dates.cbegin(), dates.cend(), date);
            return qsizetype(to - from);
        };
        const auto changedEntriesAlone = [&](qint64 date) {
            const auto changed = changedDates.constFind(date);
            return changed != changedDates.constEnd() && counted(memo.addedDates, date) == changed->first
                && counted(addedDates, date) == changed->second;
        };
        for (const qint64 date : std::as_const(ignored))
            if (!memo.ignoredAddedDates.contains(date) && !changedEntriesAlone(date))
                return std::nullopt;
        for (const qint64 date : std::as_const(memo.ignoredAddedDates))
            if (!ignored.contains(date) && !changedEntriesAlone(date))
                return std::nullopt;
    }

    // The changed entries' reads: kept where the file is the same, else read anew.
    FollowedRows rows;
    std::vector<std::shared_ptr<const CatalogueFactsMemo::Read>> reads;
    std::vector<char> readAnew;
    for (qsizetype i = head; i < newEnd; ++i) {
        const LaunchpadAppCatalogEntry& entry = entries.at(i);
        const auto kept = memo.byPath.constFind(entry.path);
        if (kept != memo.byPath.constEnd() && sameEntryFile((*kept)->entry, entry)) {
            reads.push_back(*kept);
            readAnew.push_back(0);
            continue;
        }
        CatalogueFactsMemo::Read made;
        made.entry = entry;
        made.entry.lastUsedAt.reset();
        if (const std::optional<platform::ApplicationCatalogueFacts> facts = source.facts(entry))
            made.record = undatedRecord(entry, *facts);
        reads.push_back(std::make_shared<const CatalogueFactsMemo::Read>(std::move(made)));
        readAnew.push_back(1);
        ++rows.factsRead;
    }
    // Each id the changed entries held or hold is held by that one record alone, before and after.
    QHash<QString, int> counts;
    for (qsizetype i = head; i < oldEnd; ++i)
        if (const auto& record = memo.walkReads[size_t(i)]->record)
            counts[record->id] -= 1;
    for (const auto& read : reads)
        if (read->record)
            counts[read->record->id] += 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int was = memo.idCounts.value(it.key());
        if (was > 1 || was + *it > 1)
            return std::nullopt;
    }
    // The rows of the records that go, found by name.
    const auto firstNotBefore = [&](const QString& name) {
        return std::lower_bound(sortedBefore.cbegin(), sortedBefore.cend(), name, [&](const LaunchpadAppInfo& row, const QString& sought) {
                   return collator.compare(row.name, sought) < 0;
               }) - sortedBefore.cbegin();
    };
    for (qsizetype i = head; i < oldEnd; ++i) {
        const std::optional<LaunchpadAppRecord>& record = memo.walkReads[size_t(i)]->record;
        if (!record)
            continue;
        qsizetype row = firstNotBefore(record->name);
        while (row < sortedBefore.size() && sortedBefore.at(row).id != record->id && collator.compare(sortedBefore.at(row).name, record->name) == 0)
            ++row;
        if (row >= sortedBefore.size() || sortedBefore.at(row).id != record->id || sortedBefore.at(row).appURL != record->appURL)
            return std::nullopt;
        rows.removed.push_back(row);
    }
    std::sort(rows.removed.begin(), rows.removed.end());
    // The records that come, each before the first kept row not named before it; a name equal to
    // a kept row's would be placed by the walk's order, which a full sort tells.
    struct Placed {
        qsizetype keptRow; // among the rows kept
        qsizetype order;   // in the walk
        LaunchpadAppRecord record;
    };
    std::vector<Placed> placed;
    for (size_t n = 0; n < reads.size(); ++n) {
        if (!reads[n]->record)
            continue;
        LaunchpadAppRecord record = *reads[n]->record;
        const LaunchpadAppCatalogEntry& entry = entries.at(head + qsizetype(n));
        const std::optional<qint64> date = addedOf(entry);
        dateRecord(record, entry, date && ignored.contains(*date), history);
        qsizetype row = firstNotBefore(record.name);
        for (qsizetype at = row; at < sortedBefore.size() && collator.compare(sortedBefore.at(at).name, record.name) == 0; ++at)
            if (!std::binary_search(rows.removed.cbegin(), rows.removed.cend(), at))
                return std::nullopt;
        const qsizetype removedBefore = std::lower_bound(rows.removed.cbegin(), rows.removed.cend(), row) - rows.removed.cbegin();
        if (readAnew[n])
            rows.changedIDs.insert(record.id);
        placed.push_back(Placed{row - removedBefore, qsizetype(n), std::move(record)});
    }
    std::stable_sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        if (a.keptRow != b.keptRow)
            return a.keptRow < b.keptRow;
        const int compared = collator.compare(a.record.name, b.record.name);
        return compared != 0 ? compared < 0 : a.order < b.order;
    });
    for (size_t n = 0; n < placed.size(); ++n)
        rows.inserted.emplace_back(placed[n].keptRow + qsizetype(n), std::move(placed[n].record));

    // The memo becomes the new scan's.
    for (qsizetype i = head; i < oldEnd; ++i)
        memo.byPath.remove(before.at(i).path);
    for (size_t n = 0; n < reads.size(); ++n)
        memo.byPath.insert(entries.at(head + qsizetype(n)).path, reads[n]);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int count = memo.idCounts.value(it.key()) + *it;
        if (count > 0)
            memo.idCounts.insert(it.key(), count);
        else
            memo.idCounts.remove(it.key());
    }
    memo.walkReads.erase(memo.walkReads.begin() + head, memo.walkReads.begin() + oldEnd);
    memo.walkReads.insert(memo.walkReads.begin() + head, reads.begin(), reads.end());
    memo.walk = entries;
    memo.addedDates = std::move(addedDates);
    memo.ignoredAddedDates = std::move(ignored);
    return rows;
}

LaunchpadAppCatalogSnapshot scanApplicationCatalog(const platform::ApplicationCatalogueSource& source,
                                                   const ApplicationLaunchHistory::LaunchTimes& history)
{
    return scanApplicationCatalog(source, history, nullptr).snapshot;
}

QCollator nameCollator()
{
    QCollator collator(QuaymarkL10n::table().locale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void sortByName(QList<LaunchpadAppRecord>& records)
{
    const QCollator collator = nameCollator();
    if (collator.locale().language() == QLocale::C) {
        // The C collator's keys are bytes, its comparison case-insensitive: they disagree.
        std::stable_sort(records.begin(), records.end(), [&collator](const LaunchpadAppRecord& a, const LaunchpadAppRecord& b) {
            return collator.compare(a.name, b.name) < 0;
        });
        return;
    }
    // The collator's order, with its keys made only for names the sorter cannot rank itself.
    std::vector<qsizetype> order(size_t(records.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    CollatedNameSorter names(collator);
    names.sort(order, [&records](qsizetype index) -> const QString& { return records.at(index).name; });
    QList<LaunchpadAppRecord> sorted;
    sorted.reserve(records.size());
    for (const qsizetype index : order)
        sorted.append(std::move(records[index]));
    records = std::move(sorted);
}

std::optional<std::vector<qsizetype>> sortByNameAfter(QList<LaunchpadAppRecord>& records, const QList<LaunchpadAppInfo>& sortedBefore,
                                                      const QLocale& sortedIn, const QSet<QString>& changedIDs)
{
    // Past this many records to put in place, one sort costs less.
    constexpr qsizetype mostPlaced = 16;
    QHash<QString, qsizetype> scanned;
    scanned.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        scanned.insert(records.at(i).id, i);
    // 0: not in the list before; 1: kept in its place; 2: read anew.
    std::vector<char> state(size_t(records.size()), 0);
    for (const QString& id : changedIDs)
        if (const auto found = scanned.constFind(id); found != scanned.constEnd())
            state[size_t(*found)] = 2;
    std::vector<qsizetype> order;
    order.reserve(size_t(records.size()));
    // By record: the row of the list before it keeps.
    std::vector<qsizetype> fromRow(size_t(records.size()), -1);
    for (qsizetype row = 0; row < sortedBefore.size(); ++row) {
        const LaunchpadAppInfo& app = sortedBefore.at(row);
        const auto found = scanned.constFind(app.id);
        if (found == scanned.constEnd() || state[size_t(*found)] != 0)
            continue;
        const LaunchpadAppRecord& record = records.at(*found);
        if (record.name != app.name || record.appURL != app.appURL)
            continue;
        state[size_t(*found)] = 1;
        fromRow[size_t(*found)] = row;
        order.push_back(*found);
    }
    const QCollator collator = nameCollator();
    if (records.size() - qsizetype(order.size()) > mostPlaced || collator.locale() != sortedIn) {
        sortByName(records);
        return std::nullopt;
    }
    const bool plain = collator.locale().language() == QLocale::C;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (state[size_t(i)] == 1)
            continue;
        const QString& name = records.at(i).name;
        const std::optional<QCollatorSortKey> key = plain ? std::nullopt : std::optional(collator.sortKey(name));
        // Equal names keep the scan's order, as the stable sort keeps them.
        const auto before = [&](qsizetype listed, qsizetype placed) {
            const QString& other = records.at(listed).name;
            const int compared = key ? collator.sortKey(other).compare(*key) : collator.compare(other, name);
            return compared != 0 ? compared < 0 : listed < placed;
        };
        order.insert(std::lower_bound(order.begin(), order.end(), i, before), i);
    }
    std::vector<qsizetype> keptFrom(order.size());
    for (size_t row = 0; row < order.size(); ++row)
        keptFrom[row] = fromRow[size_t(order[row])];
    // Put in order in place, one cycle of the order after another: no list is made anew.
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] < 0 || order[start] == qsizetype(start))
            continue;
        LaunchpadAppRecord held = std::move(records[qsizetype(start)]);
        size_t at = start;
        while (order[at] != qsizetype(start)) {
            const size_t from = size_t(order[at]);
            records[qsizetype(at)] = std::move(records[qsizetype(from)]);
            order[at] = -1;
            at = from;
        }
        records[qsizetype(at)] = std::move(held);
        order[at] = -1;
    }
    return keptFrom;
}

} // namespace quaymark::ApplicationCatalogScan
