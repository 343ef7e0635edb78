#pragma once

#include "Support/Menus/ActionMenu.hpp"

#include <QMenu>

namespace quaymark {

// An action menu as a Qt menu: its entries' handlers and submenus go with the menu. Menus never
// enable entries by themselves and have no shortcuts.
namespace ActionMenuView {

QMenu* make(const ActionMenu& menu, QWidget* parent = nullptr);
// A title as Qt shows it literally: an ampersand stays an ampersand and makes no mnemonic key.
QString plainTitle(const QString& title);
// Shows the menu 4 points below the anchor's origin, or at the pointer; it deletes itself once closed.
void popUp(const ActionMenu& menu, QWidget* anchor);
// Shows the menu with its corner at a point of the screen; it deletes itself once closed.
QMenu* popUpAt(const ActionMenu& menu, const QPoint& globalPosition, QWidget* parent = nullptr);

} // namespace ActionMenuView
} // namespace quaymark
