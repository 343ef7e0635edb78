#include "Support/Trash/TrashIconProvider.hpp"

#include "Support/Style/QuaymarkIcons.hpp"

namespace quaymark::TrashIconProvider {

const QIcon& emptyTrashIcon()
{
    static const QIcon icon = [] {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("user-trash"));
        return themed.isNull() ? QuaymarkIcons::icon(QStringLiteral("trash"), 32, QColor(120, 120, 128)) : themed;
    }();
    return icon;
}

const QIcon& fullTrashIcon()
{
    static const QIcon icon = [] {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("user-trash-full"));
        return themed.isNull() ? emptyTrashIcon() : themed;
    }();
    return icon;
}

} // namespace quaymark::TrashIconProvider
