#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// The key equivalent of a menu item, as accessibility reports it.
struct AppMenuShortcut {
    QString character;
    int modifiers = 0;
    std::optional<int> virtualKey;

    // An item has a shortcut only with a non-empty key character or a virtual key code.
    static std::optional<AppMenuShortcut> make(const QString& character, int modifiers, std::optional<int> virtualKey);

    bool operator==(const AppMenuShortcut&) const = default;
};

// One item of another application's menu bar; a tree at most three levels deep.
struct AppMenuItem {
    QString id; // the path joined with ".", e.g. "3.0.2"
    QString title;
    bool isEnabled = true;
    bool isSeparator = false;
    QList<int> path;
    std::optional<AppMenuShortcut> shortcut;
    std::optional<QString> identifier;
    QList<AppMenuItem> children;

    static QString idForPath(const QList<int>& path);
    // Title with white space and line breaks trimmed from both ends.
    static QString cleanedTitle(const QString& rawTitle);
    // A separator is disabled with an empty cleaned title; never at the top level.
    static bool isSeparatorItem(const QString& rawTitle, bool isEnabled, bool isTopLevel);

    bool operator==(const AppMenuItem&) const = default;
};

} // namespace quaymark
