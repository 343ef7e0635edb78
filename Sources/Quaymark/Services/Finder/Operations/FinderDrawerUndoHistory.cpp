#include "Services/Finder/Operations/FinderDrawerUndoHistory.hpp"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quaymark {

void FinderDrawerUndoHistory::append(QList<FinderDrawerUndoEntry>& stack, FinderDrawerUndoEntry entry)
{
    stack.append(std::move(entry));
    if (stack.size() > kMaximumEntries)
        stack.remove(0, stack.size() - kMaximumEntries);
}

void FinderDrawerUndoHistory::push(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoOperation operation)
{
    if (changes.isEmpty())
        return;
    append(m_undo, {QUuid::createUuid(), operation, changes});
    m_redo.clear();
}

const FinderDrawerUndoEntry* FinderDrawerUndoHistory::top(FinderDrawerUndoDirection direction) const
{
    const QList<FinderDrawerUndoEntry>& stack = direction == FinderDrawerUndoDirection::undo ? m_undo : m_redo;
    return stack.isEmpty() ? nullptr : &stack.last();
}

std::optional<FinderDrawerUndoEntry> FinderDrawerUndoHistory::take(FinderDrawerUndoDirection direction)
{
    QList<FinderDrawerUndoEntry>& stack = direction == FinderDrawerUndoDirection::undo ? m_undo : m_redo;
    if (stack.isEmpty())
        return std::nullopt;
    return stack.takeLast();
}

QList<FinderDrawerFileChange> FinderDrawerUndoHistory::replayOrder(const FinderDrawerUndoEntry& entry,
                                                                   FinderDrawerUndoDirection direction)
{
    QList<FinderDrawerFileChange> changes = entry.changes;
    if (direction == FinderDrawerUndoDirection::undo)
        std::reverse(changes.begin(), changes.end());
    return changes;
}

void FinderDrawerUndoHistory::finish(const FinderDrawerUndoEntry& entry, FinderDrawerUndoDirection direction,
                                     const FinderDrawerFileOperator::Result& result)
{
    const bool undo = direction == FinderDrawerUndoDirection::undo;
    // Results come in replay order; entries keep the order the changes were made in.
    auto recorded = [undo](QList<FinderDrawerFileChange> changes) {
        if (undo)
            std::reverse(changes.begin(), changes.end());
        return changes;
    };
    if (!result.changes.isEmpty())
        append(undo ? m_redo : m_undo, {QUuid::createUuid(), entry.operation, recorded(result.changes)});
    if (!result.failedChanges.isEmpty())
        append(undo ? m_undo : m_redo, {QUuid::createUuid(), entry.operation, recorded(result.failedChanges)});
}

namespace FinderDrawerFileOperationRules {

namespace {

QString ruleStandardizedPath(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

bool isApplicationBundle(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QStringLiteral("app");
}

bool isInsideApplications(const QString& path)
{
    return path.startsWith(QStringLiteral("/Applications/"));
}

} // namespace

bool requiresFullDiskAccessPermission(const QList<QUrl>& urls)
{
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) {
        const QString path = ruleStandardizedPath(url);
        return isApplicationBundle(path) && isInsideApplications(path);
    });
}

bool requiresFullDiskAccessPermission(const QList<QUrl>& urls, const QUrl& targetFolder, int operation)
{
    if (operation == FinderDrawerFileOperator::kMoveOperation && requiresFullDiskAccessPermission(urls))
        return true;
    const QString target = ruleStandardizedPath(targetFolder);
    if (target != QStringLiteral("/Applications") && !isInsideApplications(target))
        return false;
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return isApplicationBundle(ruleStandardizedPath(url)); });
}

} // namespace FinderDrawerFileOperationRules

} // namespace quaymark
