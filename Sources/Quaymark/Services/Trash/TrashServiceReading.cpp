#include "Services/Trash/TrashService.hpp"

#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Trash/TrashCommandResultPolicy.hpp"
#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"
#include "Services/Trash/TrashInfoParser.hpp"
#include "Services/Trash/TrashItemOrder.hpp"

#include <QFileInfo>
#include <QStringDecoder>


namespace quaymark::TrashService {

const QString finderSummaryScript = QStringLiteral(
    "tell application \"Finder\"\n"
    "    set trashItems to items of trash\n"
    "    set totalBytes to 0\n"
    "    repeat with trashItem in trashItems\n"
    "        if class of trashItem is folder then\n"
    "            -- Finder 不直接给文件夹大小，只批量读取文件夹里的全部项目。\n"
    "            set nestedSizes to size of every item of entire contents of trashItem\n"
    "            repeat with nestedSize in nestedSizes\n"
    "                set itemBytes to contents of nestedSize\n"
    "                if itemBytes is not missing value then\n"
    "                    set totalBytes to totalBytes + itemBytes\n"
    "                end if\n"
    "            end repeat\n"
    "        else\n"
    "            set itemBytes to size of trashItem\n"
    "            if itemBytes is not missing value then\n"
    "                set totalBytes to totalBytes + itemBytes\n"
    "            end if\n"
    "        end if\n"
    "    end repeat\n"
    "    return ((count of trashItems) as text) & linefeed & (totalBytes as text)\n"
    "end tell");

const QString finderListingScript = QStringLiteral(
    "const finder = Application('Finder');\n"
    "const urls = finder.trash.items.url();\n"
    "const names = finder.trash.items.name();\n"
    "const sizes = finder.trash.items.size();\n"
    "JSON.stringify(urls.map((url, index) => ({\n"
    "    url: url, name: names[index],\n"
    "    bytes: typeof sizes[index] === 'number' && isFinite(sizes[index]) ? sizes[index] : null\n"
    "})));");

namespace {

// UTF-8 text, or empty when the bytes are not UTF-8.
QString strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

const Clock& clockOf(const ReadSources& sources)
{
    return sources.clock ? *sources.clock : SystemClock::shared();
}

bool isEffective(const FullDiskAccessSnapshot& snapshot)
{
    return snapshot.effectiveState == FullDiskAccessEffectiveState::effective;
}

} // namespace

QStringList existingDirectories(const QStringList& volumeRoots, const QString& userTrash)
{
    QStringList folders = directories(true, volumeRoots, userTrash);
    folders.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
    return folders;
}

FinderCommandOutcome runFinderCommand(platform::FileManagerScripting* finder, const QString& script, const QString& language,
                                      std::optional<Duration> timeout)
{
    const Duration wait = timeout.value_or(finderCommandLongestWait);
    if (!finder || wait.count() <= 0)
        return {};
    const platform::FileManagerScriptRun run = finder->run(language, script, wait);
    if (!run.finished)
        return {};
    const TrashCommandResult result = TrashCommandResultPolicy::resolve(run.exitStatus, strictUtf8(run.standardError));
    return {result, result == TrashCommandResult::succeeded ? strictUtf8(run.standardOutput) : QString()};
}

FinderInfoOutcome finderInfo(const FullDiskAccessSnapshot& snapshot, Duration timeout, const ReadSources& sources)
{
    if (isEffective(snapshot)) {
        const QStringList folders = existingDirectories(sources.volumeRoots, sources.userTrash);
        // A Trash whose folder was never made holds nothing.
        if (folders.isEmpty())
            return {TrashInfo{}, TrashCommandResult::succeeded};
        auto info = TrashFileSystemSnapshotReader::info(folders, timeout, clockOf(sources));
        const TrashCommandResult result = info ? TrashCommandResult::succeeded : TrashCommandResult::failed;
        return {info, result};
    }
    const FinderCommandOutcome outcome = runFinderCommand(sources.finder, finderSummaryScript, QStringLiteral("AppleScript"), timeout);
    if (outcome.result != TrashCommandResult::succeeded)
        return {std::nullopt, outcome.result};
    auto info = TrashInfoParser::parse(outcome.output);
    return {info, info ? TrashCommandResult::succeeded : TrashCommandResult::failed};
}

TrashItemsReadResult items(const FullDiskAccessSnapshot& snapshot, const ReadSources& sources)
{
    if (isEffective(snapshot)) {
        const QStringList folders = existingDirectories(sources.volumeRoots, sources.userTrash);
        if (folders.isEmpty())
            return TrashItemsReadResult::items({});
        auto list = TrashFileSystemSnapshotReader::items(folders, itemsReadTimeout, clockOf(sources));
        return list ? TrashItemsReadResult::items(std::move(*list)) : TrashItemsReadResult::failed();
    }
    // Only a decision already stored counts: asking would raise the system's consent prompt.
    if (!sources.permissions
        || sources.permissions->automationStatus(platform::fileManagerBundleIdentifier) != platform::PermissionStatus::Allowed)
        return TrashItemsReadResult::unavailable();
    const FinderCommandOutcome outcome
        = runFinderCommand(sources.finder, finderListingScript, QStringLiteral("JavaScript"), finderListingTimeout);
    switch (outcome.result) {
    case TrashCommandResult::finderPermissionDenied:
        return TrashItemsReadResult::unavailable();
    case TrashCommandResult::failed:
        return TrashItemsReadResult::failed();
    case TrashCommandResult::succeeded:
        break;
    }
    auto list = parseItems(outcome.output);
    return list ? TrashItemsReadResult::items(std::move(*list)) : TrashItemsReadResult::failed();
}

std::optional<QList<TrashItem>> parseItems(const QString& output)
{
    const auto entries = parseListedEntries(output);
    if (!entries)
        return std::nullopt;
    QList<TrashItem> list;
    list.reserve(entries->size());
    for (const ListedEntry& entry : *entries) {
        const auto facts = TrashFileSystemSnapshotReader::facts(entry.url.toLocalFile());
        list.append(TrashItem{entry.url, entry.name, entry.bytes, facts.isDirectory, facts.modificationDate, facts.deletedAt});
    }
    TrashItemOrder::sortByName(list);
    return list;
}

} // namespace quaymark::TrashService
