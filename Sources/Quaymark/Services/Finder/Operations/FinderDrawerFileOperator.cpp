#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"

#include "Files/HeldFolders.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionErrorClassifier.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <variant>
#include <vector>
#include <unistd.h>

namespace quaymark::FinderDrawerFileOperator {

namespace NoReplace = platform::NoReplaceFiles;

namespace {

// The absolute path of a file URL with ".", ".." and repeated or trailing slashes resolved.
QString operatorPath(const QUrl& url)
{
    const QString local = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QDir::cleanPath(QFileInfo(local).absoluteFilePath());
}

QUrl operatorURL(const QUrl& url)
{
    return QUrl::fromLocalFile(operatorPath(url));
}

QUrl parentFolder(const QUrl& url)
{
    return operatorURL(QUrl::fromLocalFile(QFileInfo(operatorPath(url)).path()));
}

// `ancestor` is the item itself or one of its folders.
bool isSameOrInside(const QString& path, const QString& ancestor)
{
    return path == ancestor || path.startsWith(ancestor + QLatin1Char('/'));
}

class ChangedFolders {
public:
    void add(const QUrl& folder)
    {
        const QUrl standardized = operatorURL(folder);
        if (!m_seen.contains(standardized.toString())) {
            m_seen.insert(standardized.toString());
            m_list.append(standardized);
        }
    }
    QList<QUrl> list() const { return m_list; }

private:
    QSet<QString> m_seen;
    QList<QUrl> m_list;
};

// After an item came back out of a Trash's "files" folder, its info file goes too.
void removeTrashInfo(const QString& trashedPath)
{
    const QFileInfo trashed(trashedPath);
    const QDir files = trashed.dir();
    if (files.dirName() != QStringLiteral("files"))
        return;
    const QString info = QFileInfo(files.path()).path() + QStringLiteral("/info/") + trashed.fileName()
        + QStringLiteral(".trashinfo");
    QFile::remove(info);
}

// A folder cannot go into itself or one of its subfolders: such an item fails.
bool refusesItem(const QString& itemPath, const QString& folderPath, Result& result)
{
    if (!isSameOrInside(folderPath, itemPath))
        return false;
    result.didFail = true;
    return true;
}

void noteFailure(const std::optional<platform::FileError>& error, Result& result)
{
    result.didFail = true;
    result.encounteredPOSIXPermissionError =
        result.encounteredPOSIXPermissionError || (error && PermissionErrorClassifier::isPOSIXAccessDenied(*error));
}

QString uuidName(const QString& name)
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + name;
}

// Claims the first free name in the folder for the item: a name found free and taken before the
// claim (EEXIST) moves on to the next. 0 with the destination, or the errno.
int placeItem(const QString& source, const QString& folder, bool move, const BeforePlacing& beforePlacing, QString& destination)
{
    const QString name = QFileInfo(source).fileName();
    for (int attempt = 1; attempt <= kMaximumNumberedName + 1; ++attempt) {
        const QString candidate = attempt <= kMaximumNumberedName ? numberedName(name, attempt) : uuidName(name);
        const QString target = folder + QLatin1Char('/') + candidate;
        if (NoReplace::exists(target))
            continue;
        if (beforePlacing)
            beforePlacing(target);
        const int error = move ? NoReplace::moveNoReplace(source, target) : NoReplace::copyExclusive(source, target);
        if (error == 0) {
            destination = target;
            return 0;
        }
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

enum class ReplayOutcome { done, skipped, failed };

struct ReplayStep {
    ReplayOutcome outcome = ReplayOutcome::done;
    std::optional<platform::FileError> error;
    std::optional<NoReplace::FileIdentity> copyIdentity;
    std::optional<QString> newDestination; // where a redo into the Trash put the item
};

ReplayStep skippedStep()
{
    return {ReplayOutcome::skipped, std::nullopt, std::nullopt, std::nullopt};
}

ReplayStep failedWith(int error, const char* operation, const QString& path)
{
    if (error == 0)
        return {};
    return {ReplayOutcome::failed, platform::FileError::posix(error, QString::fromLatin1(operation), path), std::nullopt, std::nullopt};
}

// Sends one item to the Trash; the new path, or the failure with the Trash's own beneath it.
std::variant<QString, platform::FileError> recycleItem(platform::FileRecycler& trash, const QString& path)
{
    const platform::RecycleOutcome outcome = trash.recycle({path});
    if (!outcome.trashed.isEmpty())
        return outcome.trashed.first().second;
    platform::FileError cause = platform::FileError::posix(outcome.permissionDenied ? EACCES : 0, outcome.error.value_or(QString()), path);
    return platform::FileError::posix(EIO, QStringLiteral("moveToTrash"), path).causedBy(std::move(cause));
}

ReplayStep applyCreateDirectory(const QString& path, FinderDrawerUndoDirection direction)
{
    if (direction == FinderDrawerUndoDirection::redo)
        return NoReplace::exists(path) ? ReplayStep{} : failedWith(NoReplace::createDirectory(path), "mkdir", path);
    if (!NoReplace::exists(path))
        return {};
    QDir directory(path);
    if (!directory.isReadable())
        return failedWith(EACCES, "list", path);
    if (!directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return skippedStep();
    const int error = NoReplace::removeEmptyDirectory(path);
    if (error == ENOTEMPTY)
        return skippedStep();
    return failedWith(error, "rmdir", path);
}

ReplayStep applyCopy(const FinderDrawerFileChange& change, const QString& source, const QString& destination,
                     FinderDrawerUndoDirection direction, platform::FileRecycler& trash)
{
    if (direction == FinderDrawerUndoDirection::redo) {
        if (!NoReplace::exists(source) || NoReplace::exists(destination))
            return skippedStep();
        if (const int error = NoReplace::copyExclusive(source, destination))
            return failedWith(error, "copy", source);
        return {ReplayOutcome::done, std::nullopt, NoReplace::identity(destination), std::nullopt};
    }
    const auto current = NoReplace::identity(destination);
    if (!current)
        return {ReplayOutcome::done, std::nullopt, change.copyIdentity, std::nullopt};
    // Something else now has the copy's name, or the copy was changed: it is kept.
    if (!change.copyIdentity || *current != *change.copyIdentity)
        return {ReplayOutcome::skipped, std::nullopt, change.copyIdentity, std::nullopt};
    auto trashed = recycleItem(trash, destination);
    if (auto* error = std::get_if<platform::FileError>(&trashed))
        return {ReplayOutcome::failed, std::move(*error), change.copyIdentity, std::nullopt};
    return {ReplayOutcome::done, std::nullopt, change.copyIdentity, std::nullopt};
}

ReplayStep applyMove(const FinderDrawerFileChange& change, const QString& source, const QString& destination,
                     FinderDrawerUndoDirection direction, platform::FileRecycler& trash, platform::HeldFolders& heldFolders)
{
    const bool redo = direction == FinderDrawerUndoDirection::redo;
    const QString& from = redo ? source : destination;
    const QString& to = redo ? destination : source;
    if (!NoReplace::exists(from))
        return skippedStep();
    // Back into the Trash: the Trash names the item and writes its information file.
    if (redo && change.throughTrash) {
        auto trashed = recycleItem(trash, from);
        if (auto* error = std::get_if<platform::FileError>(&trashed))
            return {ReplayOutcome::failed, std::move(*error), std::nullopt, std::nullopt};
        return {ReplayOutcome::done, std::nullopt, std::nullopt, std::get<QString>(trashed)};
    }
    if (NoReplace::exists(to))
        return skippedStep();
    // Out of the Trash: put back from its information file, which then goes.
    if (!redo && change.throughTrash) {
        const platform::PutBackOutcome back = trash.putBackWith(from, heldFolders);
        if (back.error == EEXIST)
            return skippedStep();
        // Without its information (or outside a Trash's files) the item is moved back by hand.
        if (back.error != ENOENT && back.error != EINVAL)
            return back.error ? failedWith(back.error, "putBack", from) : ReplayStep{};
    }
    // A move by hand may carry a held folder along.
    heldFolders.clear();
    if (const int error = NoReplace::moveNoReplace(from, to))
        return failedWith(error, "move", from);
    if (!redo)
        removeTrashInfo(from);
    return {};
}

bool isPutBack(const FinderDrawerFileChange& change, FinderDrawerUndoDirection direction)
{
    return change.kind == FinderDrawerFileChange::Kind::move && change.throughTrash && direction == FinderDrawerUndoDirection::undo;
}

// Whether no path of the run is another one or lies inside one: then no put back of the run can
// change what another finds.
bool putBacksAreApart(const QList<FinderDrawerFileChange>& changes, qsizetype first, qsizetype last)
{
    QSet<QString> paths;
    QSet<QString> folders;
    for (qsizetype index = first; index < last; ++index) {
        for (const QUrl& url : {changes[index].source, changes[index].destination}) {
            const QString path = operatorPath(url);
            const qsizetype before = paths.size();
            paths.insert(path);
            if (paths.size() == before)
                return false;
            folders.insert(QFileInfo(path).path());
        }
    }
    for (QString folder : std::as_const(folders)) {
        for (;;) {
            if (paths.contains(folder))
                return false;
            if (folder == QLatin1String("/"))
                break;
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
        }
    }
    return true;
}

// The undo of a run of moves out of the Trash whose paths lie apart: each item is checked as
// applyMove checks it, then the Trash puts those that pass back in one batch.
std::vector<ReplayStep> applyPutBacks(const QList<FinderDrawerFileChange>& changes, qsizetype first, qsizetype last,
                                      platform::FileRecycler& trash)
{
    std::vector<ReplayStep> steps(size_t(last - first));
    std::vector<qsizetype> asked;
    QStringList inTrash;
    for (qsizetype index = first; index < last; ++index) {
        const QString from = operatorPath(changes[index].destination);
        if (!NoReplace::exists(from) || NoReplace::exists(operatorPath(changes[index].source))) {
            steps[size_t(index - first)] = skippedStep();
            continue;
        }
        asked.push_back(index);
        inTrash.append(from);
    }
    const QList<platform::PutBackOutcome> outcomes = trash.putBackAll(inTrash);
    for (size_t at = 0; at < asked.size(); ++at) {
        const qsizetype index = asked[at];
        ReplayStep& step = steps[size_t(index - first)];
        const QString& from = inTrash[qsizetype(at)];
        const int error = qsizetype(at) < outcomes.size() ? outcomes[qsizetype(at)].error : EIO;
        if (error == EEXIST) {
            step = skippedStep();
        } else if (error != ENOENT && error != EINVAL) {
            step = error ? failedWith(error, "putBack", from) : ReplayStep{};
        } else {
            // Without its information (or outside a Trash's files) the item is moved back by hand.
            const QString to = operatorPath(changes[index].source);
            if (const int moveError = NoReplace::moveNoReplace(from, to)) {
                step = failedWith(moveError, "move", from);
            } else {
                removeTrashInfo(from);
                step = {};
            }
        }
    }
    return steps;
}

} // namespace

QString numberedName(const QString& name, int attempt)
{
    if (attempt <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return name + QLatin1Char(' ') + QString::number(attempt);
    return name.left(dot) + QLatin1Char(' ') + QString::number(attempt) + name.mid(dot);
}

QString newFolderBaseName()
{
    return QuaymarkL10n::string(QStringLiteral("finder.newFolderWithSelection.name"), QStringLiteral("New Folder With Items"));
}

Result perform(const QList<QUrl>& urls, const QUrl& targetFolder, int operation, const BeforePlacing& beforePlacing)
{
    Result result;
    ChangedFolders changed;
    const QUrl target = operatorURL(targetFolder);
    const QString targetPath = operatorPath(target);
    changed.add(target);
    const bool move = operation == kMoveOperation;
    for (const QUrl& url : urls) {
        const QUrl item = operatorURL(url);
        const QString itemPath = operatorPath(item);
        if (itemPath == QLatin1String("/") || refusesItem(itemPath, targetPath, result))
            continue;
        if (move && parentFolder(item) == target)
            continue;
        QString destination;
        if (const int error = placeItem(itemPath, targetPath, move, beforePlacing, destination)) {
            noteFailure(platform::FileError::posix(error, move ? QStringLiteral("move") : QStringLiteral("copy"), itemPath), result);
            continue;
        }
        const QUrl placed = QUrl::fromLocalFile(destination);
        if (move) {
            changed.add(parentFolder(item));
            result.changes.append({FinderDrawerFileChange::Kind::move, item, placed, std::nullopt});
        } else {
            result.changes.append({FinderDrawerFileChange::Kind::copy, item, placed, NoReplace::identity(destination)});
        }
    }
    result.changedFolders = changed.list();
    return result;
}

Result createFolderWithSelectedItems(const QList<QUrl>& urls, const QUrl& folder, const BeforePlacing& beforePlacing)
{
    Result result;
    ChangedFolders changed;
    const QUrl base = operatorURL(folder);
    const QString basePath = operatorPath(base);
    changed.add(base);
    result.changedFolders = changed.list();
    if (urls.isEmpty() || basePath == QLatin1String("/")) {
        result.didFail = true;
        return result;
    }
    const QString name = newFolderBaseName();
    QString createdPath;
    for (int attempt = 1; attempt <= kMaximumNumberedName + 1 && createdPath.isEmpty(); ++attempt) {
        const QString candidate = attempt == 1 ? name
            : attempt <= kMaximumNumberedName ? name + QLatin1Char(' ') + QString::number(attempt)
                                              : name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString path = basePath + QLatin1Char('/') + candidate;
        if (NoReplace::exists(path))
            continue;
        if (beforePlacing)
            beforePlacing(path);
        const int error = NoReplace::createDirectory(path);
        if (error == 0) {
            createdPath = path;
        } else if (error != EEXIST) {
            result.didFail = true;
            result.encounteredPOSIXPermissionError =
                PermissionErrorClassifier::isPOSIXAccessDenied(platform::FileError::posix(error, QStringLiteral("mkdir"), path));
            return result;
        }
    }
    if (createdPath.isEmpty()) {
        result.didFail = true;
        return result;
    }
    const QUrl created = QUrl::fromLocalFile(createdPath);
    result.changes.append({FinderDrawerFileChange::Kind::createDirectory, created, created, std::nullopt});
    for (const QUrl& url : urls) {
        const QUrl item = operatorURL(url);
        const QString itemPath = operatorPath(item);
        if (itemPath == QLatin1String("/") || refusesItem(itemPath, createdPath, result))
            continue;
        QString destination;
        if (const int error = placeItem(itemPath, createdPath, true, {}, destination)) {
            noteFailure(platform::FileError::posix(error, QStringLiteral("move"), itemPath), result);
            continue;
        }
        changed.add(parentFolder(item));
        changed.add(created);
        result.changes.append({FinderDrawerFileChange::Kind::move, item, QUrl::fromLocalFile(destination), std::nullopt});
    }
    result.changedFolders = changed.list();
    return result;
}

QList<FinderDrawerFileChange> recycleChanges(const QList<QUrl>& originalURLs,
                                             const std::optional<QHash<QString, QUrl>>& recycledURLs)
{
    QList<FinderDrawerFileChange> changes;
    if (!recycledURLs)
        return changes;
    QHash<QString, QUrl> byPath;
    for (auto it = recycledURLs->cbegin(); it != recycledURLs->cend(); ++it)
        byPath.insert(operatorPath(QUrl::fromLocalFile(it.key())), operatorURL(it.value()));
    for (const QUrl& url : originalURLs) {
        const auto found = byPath.constFind(operatorPath(url));
        if (found != byPath.cend())
            changes.append({FinderDrawerFileChange::Kind::move, operatorURL(url), *found, std::nullopt, true});
    }
    return changes;
}

Result apply(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoDirection direction, platform::FileRecycler* trash)
{
    Result result;
    ChangedFolders changed;
    std::optional<platform::FreedesktopTrash> desktopTrash;
    if (!trash)
        trash = &desktopTrash.emplace();
    // A run of put backs reaches the folders its items share once; any other change lets them go.
    platform::HeldFolders heldFolders;
    // A run of put backs whose paths lie apart goes to the Trash as one batch.
    std::vector<ReplayStep> batched;
    qsizetype batchFirst = 0;
    qsizetype batchEnd = 0;
    qsizetype runEnd = 0; // each run is looked at once
    for (qsizetype index = 0; index < changes.size(); ++index) {
        const FinderDrawerFileChange& change = changes[index];
        if (!isPutBack(change, direction))
            heldFolders.clear();
        if (index >= runEnd && isPutBack(change, direction)) {
            qsizetype last = index + 1;
            while (last < changes.size() && isPutBack(changes[last], direction))
                ++last;
            runEnd = last;
            if (last - index > 1 && putBacksAreApart(changes, index, last)) {
                batched = applyPutBacks(changes, index, last, *trash);
                batchFirst = index;
                batchEnd = last;
            }
        }
        changed.add(parentFolder(change.source));
        changed.add(parentFolder(change.destination));
        const QString source = operatorPath(change.source);
        const QString destination = operatorPath(change.destination);
        ReplayStep step;
        switch (change.kind) {
        case FinderDrawerFileChange::Kind::createDirectory:
            step = applyCreateDirectory(destination, direction);
            break;
        case FinderDrawerFileChange::Kind::copy:
            step = applyCopy(change, source, destination, direction, *trash);
            break;
        case FinderDrawerFileChange::Kind::move:
            step = index < batchEnd ? std::move(batched[size_t(index - batchFirst)])
                                    : applyMove(change, source, destination, direction, *trash, heldFolders);
            break;
        }
        FinderDrawerFileChange replayed = change;
        if (change.kind == FinderDrawerFileChange::Kind::copy)
            replayed.copyIdentity = step.copyIdentity;
        if (step.newDestination) {
            replayed.destination = QUrl::fromLocalFile(*step.newDestination);
            changed.add(parentFolder(replayed.destination));
        }
        if (step.outcome == ReplayOutcome::done) {
            result.changes.append(replayed);
            continue;
        }
        result.failedChanges.append(replayed);
        noteFailure(step.error, result);
    }
    result.changedFolders = changed.list();
    return result;
}

} // namespace quaymark::FinderDrawerFileOperator
