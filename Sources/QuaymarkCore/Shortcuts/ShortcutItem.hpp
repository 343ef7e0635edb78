#pragma once

#include "Json/JsonCoding.hpp"
#include "Shortcuts/ShortcutKind.hpp"
#include "Shortcuts/ShortcutTextIcon.hpp"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quaymark {

// The icon a shortcut shows: derived from its target, a custom image, or its text icon.
enum class ShortcutIconStyle { automatic, custom, text };

template <>
struct RawEnumTraits<ShortcutIconStyle> {
    static constexpr std::string_view typeName = "ShortcutIconStyle";
    static constexpr std::array cases{std::pair{ShortcutIconStyle::automatic, std::string_view("automatic")},
                                      std::pair{ShortcutIconStyle::custom, std::string_view("custom")},
                                      std::pair{ShortcutIconStyle::text, std::string_view("text")}};
};

// One pinned target of the shortcuts widget: an application, a web address or another URL.
struct ShortcutItem {
    QUuid id;
    QString title;
    QString value;
    ShortcutKind kind = ShortcutKind::url;
    QString symbolName;
    std::optional<QString> iconImagePath;
    std::optional<ShortcutIconStyle> iconStyle;
    std::optional<ShortcutTextIcon> textIcon;
    std::optional<QString> defaultIconImagePath;

    // iconStyle when set; else custom with a non-empty icon path; else automatic.
    ShortcutIconStyle resolvedIconStyle() const;

    // A new blank item (fresh id) each call.
    static ShortcutItem empty();
    // The four built-in items, made once per process (their ids differ between runs).
    static const QList<ShortcutItem>& defaultItems();

    bool operator==(const ShortcutItem&) const = default;

    // Keys "id", "title", "value", "kind", "symbolName" (required) and "iconImagePath",
    // "iconStyle", "textIcon", "defaultIconImagePath" (left out when none). Texts are kept as read.
    void encode(JsonObjectEncoder& e) const;
    static ShortcutItem decode(JsonObjectDecoder& d);
};

} // namespace quaymark
