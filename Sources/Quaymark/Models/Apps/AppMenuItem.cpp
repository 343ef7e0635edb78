#include "Models/Apps/AppMenuItem.hpp"

#include <QStringList>

namespace quaymark {

std::optional<AppMenuShortcut> AppMenuShortcut::make(const QString& character, int modifiers, std::optional<int> virtualKey)
{
    if (character.isEmpty() && !virtualKey)
        return std::nullopt;
    return AppMenuShortcut{character, modifiers, virtualKey};
}

QString AppMenuItem::idForPath(const QList<int>& path)
{
    QStringList parts;
    parts.reserve(path.size());
    for (const int index : path)
        parts << QString::number(index);
    return parts.join(u'.');
}

QString AppMenuItem::cleanedTitle(const QString& rawTitle)
{
    return rawTitle.trimmed();
}

bool AppMenuItem::isSeparatorItem(const QString& rawTitle, bool isEnabled, bool isTopLevel)
{
    return !isTopLevel && !isEnabled && cleanedTitle(rawTitle).isEmpty();
}

} // namespace quaymark
