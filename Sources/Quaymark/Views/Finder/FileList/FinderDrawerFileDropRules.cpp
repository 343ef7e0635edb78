#include "Views/Finder/FileList/FinderDrawerFileDropRules.hpp"

#include "Files/NoReplaceFiles.hpp"

#include <QMimeData>

namespace quaymark::FinderDrawerFileDropRules {

Target dropTarget(const QList<FinderDrawerFileListRow>& rows, const QUrl& currentFolder, int row)
{
    const FinderDrawerFileItem* item = FinderDrawerFileListRows::itemAt(rows, row);
    if (item && item->isDirectory)
        return Target{item->targetURL.value_or(item->url), row};
    return Target{currentFolder, std::nullopt};
}

bool copies(Qt::KeyboardModifiers modifiers, bool fromInsideProgram, std::optional<bool> sameFileSystem)
{
    if (modifiers & Qt::ControlModifier)
        return true;
    if (modifiers & Qt::ShiftModifier)
        return false;
    if (!fromInsideProgram)
        return true;
    return !sameFileSystem.value_or(true);
}

QList<QUrl> fileURLs(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(uriListMimeType))
        return {};
    return parseUriList(mime->data(uriListMimeType));
}

std::optional<bool> sameFileSystem(const QList<QUrl>& sources, const QUrl& destination)
{
    const auto target = platform::NoReplaceFiles::identity(destination.toLocalFile());
    if (!target)
        return std::nullopt;
    for (const QUrl& source : sources) {
        const auto identity = platform::NoReplaceFiles::identity(source.toLocalFile());
        if (!identity)
            return std::nullopt;
        if (identity->device != target->device)
            return false;
    }
    return true;
}

} // namespace quaymark::FinderDrawerFileDropRules
