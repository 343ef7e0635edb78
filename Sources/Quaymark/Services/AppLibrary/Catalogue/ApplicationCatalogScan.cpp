#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationCategoryCatalog.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationInstallDatePolicy.hpp"

#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace quaymark::ApplicationCatalogScan {

LaunchpadAppCatalogSignature catalogSignature(const QList<LaunchpadAppCatalogEntry>& entries)
{
    QList<std::pair<QByteArray, LaunchpadAppSignature>> keyed;
    keyed.reserve(entries.size());
    for (const LaunchpadAppCatalogEntry& entry : entries)
        keyed.append({entry.path.toUtf8(),
                      LaunchpadAppSignature{entry.path, entry.createdAt, entry.modifiedAt, entry.addedAt, entry.lastUsedAt}});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    LaunchpadAppCatalogSignature signature;
    signature.apps.reserve(keyed.size());
    for (auto& [key, app] : keyed)
        signature.apps.append(std::move(app));
    return signature;
}

LaunchpadAppCatalogSignature currentCatalogSignature(const platform::ApplicationCatalogueSource& source)
{
    return catalogSignature(source.entries());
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

QStringList deduplicatedSearchNames(const QStringList& candidates, const QString& primaryName)
{
    // Few names: a short list searched in turn beats a hash set.
    QVarLengthArray<QString, 16> seen;
    if (const auto primary = normalizedAppDisplayName(primaryName))
        seen.append(primary->toLower());
    QStringList names;
    for (const QString& candidate : candidates) {
        QString text = candidate.trimmed();
        if (text.isEmpty())
            continue;
        if (text.endsWith(QLatin1String(".app")))
            text.chop(4);
        QString key = text.toLower();
        if (std::find(seen.cbegin(), seen.cend(), key) != seen.cend())
            continue;
        seen.append(std::move(key));
        names << text;
    }
    return names;
}

QStringList searchNames(const platform::ApplicationCatalogueFacts& facts, const QString& primaryName)
{
    QStringList candidates{facts.genericName};
    candidates << facts.keywords << facts.untranslatedName << facts.executableName;
    return deduplicatedSearchNames(candidates, primaryName);
}

std::optional<QDateTime> newestDate(const std::optional<QDateTime>& first, const std::optional<QDateTime>& second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    return *first > *second ? first : second;
}

std::optional<LaunchpadAppRecord> record(const LaunchpadAppCatalogEntry& entry, const platform::ApplicationCatalogueFacts& facts,
                                         bool ignoresMetadataAddedAt, const ApplicationLaunchHistory::LaunchTimes& history)
{
    LaunchpadAppRecord made;
    made.appURL = QUrl::fromLocalFile(entry.path);
    if (facts.identifier && !facts.identifier->isEmpty())
        made.bundleIdentifier = facts.identifier;
    made.id = application_identity_keys::catalogueID(made.bundleIdentifier, made.appURL);
    made.name = appName(facts, entry.path);
    if (made.name.isEmpty())
        return std::nullopt;
    made.searchNames = searchNames(facts, made.name);
    made.category = ApplicationCategoryCatalog::category(ApplicationCategoryCatalog::idForDesktopCategories(facts.categories));
    made.installedAt = ApplicationInstallDatePolicy::installDate(ignoresMetadataAddedAt, entry.addedAt, entry.createdAt,
                                                                 entry.modifiedAt);
    made.lastUsedAt = history.isEmpty()
                          ? entry.lastUsedAt
                          : newestDate(entry.lastUsedAt, ApplicationLaunchHistory::lastUsedAt(history, made.bundleIdentifier, made.appURL));
    return made;
}

namespace {

// The source may be asked on several threads at once: a long catalogue's entry files are read,
// parsed and made records by at most this many threads, each taking entries in turn, one thread per this many
// entries.
constexpr int kCatalogueFactReaders = 4;
constexpr qsizetype kEntriesPerFactReader = 128;

// The record of every entry in order (none where the entry is left out), each made from the
// facts the source reads for it.
std::vector<std::optional<LaunchpadAppRecord>> catalogueRecords(const platform::ApplicationCatalogueSource& source,
                                                                const QList<LaunchpadAppCatalogEntry>& entries,
                                                                const QSet<qint64>& ignoredAddedDates,
                                                                const ApplicationLaunchHistory::LaunchTimes& history)
{
    std::vector<std::optional<LaunchpadAppRecord>> records(size_t(entries.size()));
    std::atomic<qsizetype> next{0};
    const auto read = [&] {
        for (qsizetype i = next++; i < entries.size(); i = next++) {
            const LaunchpadAppCatalogEntry& entry = entries.at(i);
            if (const std::optional<platform::ApplicationCatalogueFacts> facts = source.facts(entry)) {
                const bool ignoresAddedAt = entry.addedAt && ignoredAddedDates.contains(entry.addedAt->toMSecsSinceEpoch());
                records[size_t(i)] = record(entry, *facts, ignoresAddedAt, history);
            }
        }
    };
    const qsizetype readers = std::clamp<qsizetype>(entries.size() / kEntriesPerFactReader, 1, kCatalogueFactReaders);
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
    return records;
}

} // namespace

LaunchpadAppCatalogSnapshot scanApplicationCatalog(const platform::ApplicationCatalogueSource& source,
                                                   const ApplicationLaunchHistory::LaunchTimes& history)
{
    const QList<LaunchpadAppCatalogEntry> entries = source.entries();
    LaunchpadAppCatalogSnapshot snapshot;
    snapshot.signature = catalogSignature(entries);
    QList<std::optional<QDateTime>> added;
    added.reserve(entries.size());
    for (const LaunchpadAppCatalogEntry& entry : entries)
        added.append(entry.addedAt);
    const QSet<qint64> ignored = ApplicationInstallDatePolicy::metadataAddedDatesToIgnore(
        added, ApplicationInstallDatePolicy::minimumBatchSize, ApplicationInstallDatePolicy::maximumGap);
    QSet<QString> seen;
    for (std::optional<LaunchpadAppRecord>& made : catalogueRecords(source, entries, ignored, history)) {
        if (!made || seen.contains(made->id))
            continue;
        seen.insert(made->id);
        snapshot.records.append(std::move(*made));
    }
    return snapshot;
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
    // One sort key per name (their order is the collator's) rather than two collations per comparison.
    QList<std::pair<QCollatorSortKey, LaunchpadAppRecord>> keyed;
    keyed.reserve(records.size());
    for (LaunchpadAppRecord& record : records)
        keyed.append({collator.sortKey(record.name), std::move(record)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        records[i] = std::move(keyed[i].second);
}

} // namespace quaymark::ApplicationCatalogScan
