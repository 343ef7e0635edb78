#include "Services/Notes/Obsidian/ObsidianPreviewNoteReader.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdlib>

namespace quaymark {

namespace {

std::optional<QString> obsidianPreviewRealPath(const QString& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(NativePath::toNative(path).constData(), resolved))
        return std::nullopt;
    return NativePath::fromNative(resolved);
}

} // namespace

ObsidianPreviewNoteReader::ObsidianPreviewNoteReader(ObsidianNoteService::Environment environment)
    : m_service(std::move(environment), ObsidianNoteService::Mode::Sidebar)
{
}

std::optional<QString> ObsidianPreviewNoteReader::excerpt(const ConversationPreviewNote& note)
{
    if (note.filePath.isEmpty() || !QDir::isAbsolutePath(note.filePath))
        return std::nullopt;
    const std::optional<QString> vault = m_service.chosenVault();
    const std::optional<QString> root = vault ? obsidianPreviewRealPath(*vault) : std::nullopt;
    const std::optional<QString> file = obsidianPreviewRealPath(note.filePath);
    if (!root || !file || !file->startsWith(*root + u'/'))
        return std::nullopt;
    return m_service.excerptOfFile(note.filePath, note.title);
}

} // namespace quaymark
