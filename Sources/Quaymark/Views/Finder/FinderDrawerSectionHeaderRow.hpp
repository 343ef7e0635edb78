#pragma once

#include "Models/Finder/FinderDrawerFileSection.hpp"

#include <QListWidgetItem>
#include <QPalette>

namespace quaymark {

// The title row a titled section puts above its items in a column's list.
namespace FinderDrawerSectionHeaderRow {

// The row's data under this role is the section's identity.
inline constexpr int kSectionIDRole = Qt::UserRole + 12;

// Titled sections with items get a row; the untitled one and other places' results do not.
bool shows(const FinderDrawerFileSection& section);
// Neither selectable nor enabled: clicks pass over it.
QListWidgetItem* make(const FinderDrawerFileSection& section, const QPalette& palette);

} // namespace FinderDrawerSectionHeaderRow

} // namespace quaymark
