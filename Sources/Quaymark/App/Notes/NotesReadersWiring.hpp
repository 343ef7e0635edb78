#pragma once

#include "Services/Conversations/ConversationPreviewService.hpp"
#include "Services/Notes/NotionSidebarReading.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quaymark {

class Clock;
class QuaymarkFolders;
class NotionSidebarService;
class NotionSidebarStoreRegistry;

namespace platform {
struct Platform;
}

// The notes readers of the program, made per user: each user of a reader (the notes list, the
// timeline, the tab-preview cards) gets an instance of its own over the same files.
namespace NotesReadersWiring {

using NotionFactory = std::function<std::shared_ptr<NotionSidebarService>()>;

// Notion's folder for the platform: the demo home's on the simulated desktop, else "Notion" in
// the user's configuration folder.
QString notionDirectory(const platform::Platform& platform, const QuaymarkFolders& folders);

// Installs the Notion reader factory over the platform's workspace (which processes are Notion,
// opening pages in it), and hands it to the notes lists' registry when there is one (its factory
// takes the registry's Notion folder). On the simulated desktop the demo home's Notion files are
// written before the first read, dated from the clock's now. Main thread; the factory lives as long
// as `owner`.
void installNotionReader(NotionSidebarStoreRegistry* registry, const platform::Platform& platform,
                         const QuaymarkFolders& folders, const Clock& clock, QObject* owner);

// A new Notion reader from the installed factory; none before installNotionReader or after its owner went.
std::shared_ptr<NotionSidebarService> makeNotionReader();

// The tab-preview cards' excerpt of a Notion note, through a reader of its own made on first use.
std::shared_ptr<ConversationPreviewNoteReader> notionPreviewReader();

} // namespace NotesReadersWiring

} // namespace quaymark
