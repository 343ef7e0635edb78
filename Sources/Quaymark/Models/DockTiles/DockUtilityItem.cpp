#include "Models/DockTiles/DockUtilityItem.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::DockUtility {

QString rawValue(DockUtilityItem item)
{
    switch (item) {
    case DockUtilityItem::trash: return QStringLiteral("trash");
    }
    return {};
}

QString appID(DockUtilityItem item)
{
    return appIDPrefix + rawValue(item);
}

std::optional<DockUtilityItem> item(const std::optional<QString>& appID)
{
    if (!appID || !appID->startsWith(appIDPrefix))
        return std::nullopt;
    const QStringView rest = QStringView(*appID).mid(appIDPrefix.size());
    for (DockUtilityItem candidate : {DockUtilityItem::trash})
        if (rest == rawValue(candidate))
            return candidate;
    return std::nullopt;
}

RunningAppInfo pseudoApp(DockUtilityItem item, const QString& name)
{
    RunningAppInfo app;
    app.id = appID(item);
    app.name = name;
    app.pid = -1;
    app.isRunning = false;
    return app;
}

HorizontalAppHoverAction emptyTrashAction(bool hasItems)
{
    HorizontalAppHoverAction action;
    action.id = emptyTrashActionID;
    action.help = QuaymarkL10n::string(QStringLiteral("trash.empty.action"), QStringLiteral("Empty Trash"));
    action.kind = HorizontalAppHoverAction::Clear{true, !hasItems};
    return action;
}

} // namespace quaymark::DockUtility
