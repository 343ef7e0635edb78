#include "Models/TabHistory/BrowserHistoryMenuSnapshot.hpp"

#include <algorithm>

namespace quaymark {

bool BrowserHistoryMenuNode::containsHistorySignature() const
{
    if (shortcut) {
        const QString character = shortcut->character.toLower();
        if (character == QLatin1String("y") && shortcut->modifiers == 0)
            return true;
        if (character == QLatin1String("h") && shortcut->modifiers == 1)
            return true;
    }
    if (identifier == QStringLiteral("openHistoryMenuItem:"))
        return true;
    return std::any_of(children.cbegin(), children.cend(),
                       [](const BrowserHistoryMenuNode& child) { return child.containsHistorySignature(); });
}

bool BrowserHistoryMenuSnapshot::hasTopLevelSeparator() const
{
    return std::any_of(root.children.cbegin(), root.children.cend(),
                       [](const BrowserHistoryMenuNode& child) { return child.isSeparator; });
}

} // namespace quaymark
