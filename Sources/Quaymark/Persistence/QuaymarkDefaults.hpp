#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QSet>
#include <QUuid>

namespace quaymark {

// The built-in shortcuts a fresh configuration starts with.
class QuaymarkDefaults {
public:
    static QUuid googleShortcutID();
    static QUuid gmailShortcutID();
    // Shortcuts marked as seldom used in a fresh configuration: none.
    static QSet<QUuid> uncommonShortcutIDs();

    // Looked up in the resource folder on every call; none when the image is missing.
    static std::optional<QString> googleIconPath();
    static std::optional<QString> gmailIconPath();

    static ShortcutItem googleShortcut();
    static ShortcutItem gmailShortcut();
};

} // namespace quaymark
