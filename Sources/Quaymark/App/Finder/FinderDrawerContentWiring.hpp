#pragma once

class QObject;

namespace quaymark {

class FinderDrawerController;

// The drawer's content: the places, columns and search over the desktop's file services, the
// recent places, the tag actions of its menu and the "Default Apps…" editor at its foot (the
// editor's window service owned by `owner`).
namespace FinderDrawerContentWiring {
void install(FinderDrawerController& controller, QObject* owner);
}

} // namespace quaymark
