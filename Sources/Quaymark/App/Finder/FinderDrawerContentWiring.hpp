#pragma once

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;

namespace quaymark {

namespace platform {
class FileEvents;
class FileNameSearch;
} // namespace platform

class FinderDrawerController;
class Scheduler;

// The drawer's content: the places, columns and search over the desktop's file services, the
// recent places, the tag actions of its menu and the "Default Apps…" editor at its foot (the
// editor's window service owned by `owner`). The view's timers run on `scheduler` and its shown
// folders are watched through `fileEvents` (none: the kernel's, through Qt). Open hands the items
// to `openItems`, which calls back with each one nothing opened, and that is said on screen
// (none: the desktop's opener, unanswered). The search's other locations are the home and the
// controller's volumes as this start finds them, through `fileNames` (none: a bounded walk); the
// search is owned by `owner`.
namespace FinderDrawerContentWiring {
using OpenItems = std::function<void(const QList<QUrl>& items, std::function<void(const QUrl&)> failed)>;
void install(FinderDrawerController& controller, QObject* owner, Scheduler* scheduler = nullptr,
             std::shared_ptr<platform::FileEvents> fileEvents = {}, OpenItems openItems = {},
             std::shared_ptr<platform::FileNameSearch> fileNames = {});
}

} // namespace quaymark
