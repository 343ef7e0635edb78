#pragma once

#include "Json/JsonCoding.hpp"

#include <QString>

namespace quaymark {

// A text drawn as a shortcut's icon; color is hexadecimal RGB text. JSON: {"text", "color"}.
struct ShortcutTextIcon {
    QString text;
    QString color;

    // Trimmed, line breaks dropped, at most 4 characters (2 when the text holds anything
    // outside ASCII). Characters are user-perceived ones.
    static QString normalizedText(const QString& text);

    bool operator==(const ShortcutTextIcon&) const = default;

    void encode(JsonObjectEncoder& e) const;
    static ShortcutTextIcon decode(JsonObjectDecoder& d);
};

} // namespace quaymark
