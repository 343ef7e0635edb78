#pragma once

#include "Services/Notes/Obsidian/ObsidianNoteService.hpp"

#include <memory>

namespace quaymark {

class AppState;
class Clock;
class Scheduler;
class ConversationPreviewNoteReader;
class NotesWiring;
class NotionSidebarStoreRegistry;
class QuaymarkFolders;
namespace platform {
struct Platform;
}

namespace ObsidianReaderWiring {

// What the program's Obsidian readers read and open through: on the simulated desktop the demo
// home's vault (written once, before the first read) and the simulated workspace's open; on a
// real desktop the user's vault lists and the "x-scheme-handler/obsidian" entry.
ObsidianNoteService::Environment environment(const platform::Platform& platform, const QuaymarkFolders& folders,
                                             const Clock& clock);

// The environment installed last (none before start-up installs one).
const ObsidianNoteService::Environment* installed();

// A preview card reader over the installed environment; none before one is installed.
std::shared_ptr<ConversationPreviewNoteReader> previewReader();

// At start-up: the environment of the program's Obsidian readers, the notes lists' Obsidian
// factory (through `notes`, else the current store registry) and the timeline's notes feeds,
// Obsidian's in recents mode, Notion's over the Notion reader factory; both owned by `owner`.
void start(QObject* owner, NotesWiring* notes, const platform::Platform& platform, const QuaymarkFolders& folders,
           Scheduler& scheduler, AppState& state);

} // namespace ObsidianReaderWiring

// Keeps the environment for the program's Obsidian readers and hands `registerFactory` (none:
// nothing) the notes lists' Obsidian reader factory: a sidebar-mode service over the vault list
// the registry names.
void installObsidianReader(ObsidianNoteService::Environment environment,
                           const std::function<void(std::function<std::shared_ptr<NotionSidebarReading>(const QString&)>)>&
                               registerFactory);

} // namespace quaymark
