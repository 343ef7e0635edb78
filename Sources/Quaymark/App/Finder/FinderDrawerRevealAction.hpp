#pragma once

#include <QList>
#include <QUrl>

#include <functional>

namespace quaymark {

class FinderDrawerController;

// "Show in Finder" for the drawer's lists and inspector: nothing for no item; else the drawer
// steps aside for the file manager's window, which then shows the items.
namespace FinderDrawerRevealAction {
std::function<void(const QList<QUrl>&)> make(FinderDrawerController& controller);
}

} // namespace quaymark
