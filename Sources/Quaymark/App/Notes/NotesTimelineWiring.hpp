#pragma once

#include "Stores/Notes/NotionTimelineFeed.hpp"

namespace quaymark {

class AppState;

// The timeline's two notes feeds: each follows the running process of its application in the
// central state and reads while the panel is visible. The feeds and their activations belong to
// `owner`; the feeds are installed as the program's (NotionTimelineFeeds::shared()).
namespace NotesTimelineWiring {

struct Readers {
    NotionTimelineFeed::ReaderFactory notion;   // none: the Notion feed stays empty
    NotionTimelineFeed::ReaderFactory obsidian; // none: the Obsidian feed stays empty
    NotionTimelineFeed::OpenReaction openResult;
    NotionSidebarStore::BusyTest isBusy;        // none: never busy
};

void install(QObject* owner, AppState& state, Scheduler& scheduler, std::shared_ptr<platform::FileEvents> events,
             Readers readers);

// The running process of Obsidian (true) or Notion (false) among the applications.
std::optional<qint32> runningProcess(const QList<RunningAppInfo>& apps, bool obsidian);

} // namespace NotesTimelineWiring

} // namespace quaymark
