#include "Views/Finder/FileList/FinderDrawerFileListRow.hpp"

namespace quaymark {

FinderDrawerFileListRow FinderDrawerFileListRow::group(const QString& sectionID, const QString& title)
{
    FinderDrawerFileListRow row;
    row.kind = Kind::group;
    row.groupID = QStringLiteral("group-") + sectionID;
    row.title = title;
    return row;
}

FinderDrawerFileListRow FinderDrawerFileListRow::fileItem(const FinderDrawerFileItem& item)
{
    FinderDrawerFileListRow row;
    row.item = item;
    return row;
}

namespace FinderDrawerFileListRows {

QList<FinderDrawerFileListRow> build(const QList<FinderDrawerFileItem>& items,
                                     const QList<FinderDrawerFileSection>& sections)
{
    QList<FinderDrawerFileListRow> rows;
    const auto appendItems = [&rows](const QList<FinderDrawerFileItem>& list) {
        for (const FinderDrawerFileItem& item : list)
            rows.append(FinderDrawerFileListRow::fileItem(item));
    };
    if (sections.isEmpty()) {
        rows.reserve(items.size());
        appendItems(items);
        return rows;
    }
    if (sections.size() == 1 && sections.first().title.isEmpty()) {
        rows.reserve(sections.first().items.size());
        appendItems(sections.first().items);
        return rows;
    }
    for (const FinderDrawerFileSection& section : sections) {
        if (section.items.isEmpty())
            continue;
        if (!section.title.isEmpty())
            rows.append(FinderDrawerFileListRow::group(section.id, section.title));
        appendItems(section.items);
    }
    return rows;
}

QStringList ids(const QList<FinderDrawerFileListRow>& rows)
{
    QStringList result;
    result.reserve(rows.size());
    for (const FinderDrawerFileListRow& row : rows)
        result.append(row.id());
    return result;
}

const FinderDrawerFileItem* itemAt(const QList<FinderDrawerFileListRow>& rows, int index)
{
    if (index < 0 || index >= rows.size() || rows.at(index).isGroup())
        return nullptr;
    return &rows.at(index).item;
}

QList<FinderDrawerFileItem> items(const QList<FinderDrawerFileListRow>& rows, const FinderDrawerRowSet& indexes)
{
    QList<FinderDrawerFileItem> result;
    for (int index : indexes)
        if (const FinderDrawerFileItem* item = itemAt(rows, index))
            result.append(*item);
    return result;
}

double height(const QList<FinderDrawerFileListRow>& rows, int index)
{
    if (index >= 0 && index < rows.size() && rows.at(index).isGroup())
        return kGroupRowHeight;
    return kItemRowHeight;
}

FinderDrawerRowSet selectable(const QList<FinderDrawerFileListRow>& rows, const FinderDrawerRowSet& proposal)
{
    FinderDrawerRowSet result;
    for (int index : proposal)
        if (itemAt(rows, index))
            result.insert(index);
    return result;
}

} // namespace FinderDrawerFileListRows

} // namespace quaymark
