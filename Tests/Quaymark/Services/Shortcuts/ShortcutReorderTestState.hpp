#pragma once

#include "Services/Shortcuts/ShortcutReorderState.hpp"

#include <QStringList>

namespace quaymark::shortcut_drag_test {

// A central state of the shortcut drags' tests: plain settings and uncommon marks, and a count of
// the writes (each would save the configuration).
class ShortcutReorderTestState final : public ShortcutReorderState {
public:
    AppSettings value;
    QSet<QUuid> uncommon;
    int settingsWrites = 0;
    int uncommonWrites = 0;

    ShortcutReorderTestState()
    {
        value.shortcuts.clear();
        value.showTrash = true;
        value.shortcutIconSize = 28;
    }

    const AppSettings& settings() const override { return value; }
    void setSettings(AppSettings settings) override
    {
        value = std::move(settings);
        ++settingsWrites;
    }
    const QSet<QUuid>& uncommonShortcutIDs() const override { return uncommon; }
    void setShortcutUncommon(bool isUncommon, const QUuid& id) override
    {
        if (isUncommon)
            uncommon.insert(id);
        else
            uncommon.remove(id);
        ++uncommonWrites;
    }

    // The titles of the shortcuts in list order.
    QStringList titles() const
    {
        QStringList titles;
        for (const ShortcutItem& item : value.shortcuts)
            titles.append(item.title);
        return titles;
    }
};

// A shortcut titled by one letter, with a fixed id per letter.
inline QUuid letterID(QChar letter)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(letter.unicode(), 2, 16, QLatin1Char('0')));
}

// Named apart from the shortcut tests' letterShortcut(char): one batched build may hold both.
inline ShortcutItem letterItem(QChar letter, ShortcutKind kind = ShortcutKind::url)
{
    ShortcutItem item;
    item.id = letterID(letter);
    item.title = QString(letter);
    item.value = kind == ShortcutKind::app ? QStringLiteral("/usr/share/applications/%1.desktop").arg(letter)
                                           : QStringLiteral("https://%1.example").arg(letter);
    item.kind = kind;
    return item;
}

inline QList<ShortcutItem> letterItems(const QString& letters)
{
    QList<ShortcutItem> items;
    for (QChar letter : letters)
        items.append(letterItem(letter));
    return items;
}

inline QStringList titlesOf(const QList<ShortcutItem>& items)
{
    QStringList titles;
    for (const ShortcutItem& item : items)
        titles.append(item.title);
    return titles;
}

} // namespace quaymark::shortcut_drag_test
