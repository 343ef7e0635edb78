#pragma once

#include "Stores/AppState/Volumes/AppStateVolumes.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// The Trash actions of the central state: emptying it off the main thread, its failures, and
// opening it in the file manager.
// A layer of AppState: only AppState derives from it.
class AppStateTrashActions : public AppStateVolumes {
public:
    // Deletes what the Trash folders hold, off the main thread (only a permission request while
    // the summary is unavailable).
    void emptyTrash();
    // The emptying itself, off the main thread; it fails once removing stopped for
    // trashCommandTimeout. `done` hears its result on the main thread (not handled: the caller
    // hands it to handleEmptyTrashResult); `progress` hears before it how far it got, on the main
    // thread, the latest count once per turn of the event loop.
    void emptyTrashFolders(std::function<void(TrashCommandResult)> done,
                           std::function<void(const TrashEmptyProgress&)> progress = {});
    void handleEmptyTrashResult(TrashCommandResult result);
    // Reads the summary again once the Trash may be read.
    void requestTrashDetailsPermission();
    // Hides the Trash drawer and shows the Trash in the file manager.
    void openTrash();

protected:
    AppStateTrashActions(Environment environment, QObject* parent) : AppStateVolumes(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;

};

} // namespace quaymark
