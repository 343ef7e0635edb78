#pragma once

#include "Services/AppUninstall/AppUninstallWindowFlow.hpp"

#include <memory>

namespace quaymark {

class SerialQueue;

namespace platform {
class FileRecycler;
} // namespace platform

// The uninstall window's run without the privileged helper: the chosen items, nested ones left to
// their folder, moved one after another into the user's Trash through the recycler on a queue
// off the main thread. An item counts as moved when nothing is left at its path, whatever the
// recycler said; an item already gone counts as handled without a move.
namespace AppUninstallDirectRun {

// The uninstall service's rules: nested items left to their folder; a dangling link is present.
QList<AppUninstallItem> prunedNestedItems(const QList<AppUninstallItem>& items);
bool existsAtPath(const QString& path);

QCoro::Task<AppUninstallRunResult> moveItemsToTrash(std::shared_ptr<platform::FileRecycler> recycler,
                                                    std::shared_ptr<SerialQueue> queue, QList<AppUninstallItem> items,
                                                    AppUninstallWindowFlow::ItemFinished onItemFinished);

} // namespace AppUninstallDirectRun

} // namespace quaymark
