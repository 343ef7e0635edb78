#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Models/Finder/FinderDrawerFileSection.hpp"

#include <QList>
#include <QString>

#include <optional>
#include <set>

namespace quaymark {

// One row of the drawer's file table: a section header or an item.
struct FinderDrawerFileListRow {
    enum class Kind { group, item };

    Kind kind = Kind::item;
    QString groupID; // "group-" + the section's id
    QString title;
    FinderDrawerFileItem item;

    static FinderDrawerFileListRow group(const QString& sectionID, const QString& title);
    static FinderDrawerFileListRow fileItem(const FinderDrawerFileItem& item);

    bool isGroup() const { return kind == Kind::group; }
    // The row's identity: the group's id or the item's id.
    const QString& id() const { return isGroup() ? groupID : item.id; }
    bool operator==(const FinderDrawerFileListRow&) const = default;
};

using FinderDrawerRowSet = std::set<int>;

// The rows of the drawer's arrays and the questions every part of the list asks of them.
namespace FinderDrawerFileListRows {

inline constexpr double kGroupRowHeight = 30;
inline constexpr double kItemRowHeight = 28;

QList<FinderDrawerFileListRow> build(const QList<FinderDrawerFileItem>& items,
                                     const QList<FinderDrawerFileSection>& sections);
QStringList ids(const QList<FinderDrawerFileListRow>& rows);
// The item of a row index: only for an index within the rows that is an item row.
const FinderDrawerFileItem* itemAt(const QList<FinderDrawerFileListRow>& rows, int index);
// The items of the item rows among the indexes, in ascending order; the rest is skipped.
QList<FinderDrawerFileItem> items(const QList<FinderDrawerFileListRow>& rows, const FinderDrawerRowSet& indexes);
double height(const QList<FinderDrawerFileListRow>& rows, int index);
// The proposal without group rows and indexes outside the rows.
FinderDrawerRowSet selectable(const QList<FinderDrawerFileListRow>& rows, const FinderDrawerRowSet& proposal);

} // namespace FinderDrawerFileListRows

} // namespace quaymark
