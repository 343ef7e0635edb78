#pragma once

#include "Services/Finder/FinderDrawerActionMenu.hpp"

#include <QMenu>

namespace quaymark {

// A drawer action menu as a Qt menu: its items own their handlers, which go with the menu.
namespace FinderDrawerActionMenuView {

QMenu* make(const FinderDrawerActionMenu& menu, QWidget* parent = nullptr);
// Shows the menu 4 points below the anchor's origin, or at the pointer; it deletes itself once closed.
void popUp(const FinderDrawerActionMenu& menu, QWidget* anchor);

} // namespace FinderDrawerActionMenuView
} // namespace quaymark
