#include "Views/Finder/FinderDrawerSectionHeaderRow.hpp"

#include <QFont>

namespace quaymark::FinderDrawerSectionHeaderRow {

bool shows(const FinderDrawerFileSection& section)
{
    return !section.title.isEmpty() && !section.items.isEmpty() && section.id != QLatin1String("spotlight");
}

QListWidgetItem* make(const FinderDrawerFileSection& section, const QPalette& palette)
{
    auto* row = new QListWidgetItem(section.title);
    row->setFlags(Qt::NoItemFlags);
    row->setData(kSectionIDRole, section.id);
    QFont font = row->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 10);
    row->setFont(font);
    row->setForeground(palette.color(QPalette::PlaceholderText));
    return row;
}

} // namespace quaymark::FinderDrawerSectionHeaderRow
