#pragma once

#include "Json/RawEnum.hpp"

#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// What a shortcut's value holds: a web address, an application bundle path, or any other URL text.
enum class ShortcutKind { url, app, scheme };

template <>
struct RawEnumTraits<ShortcutKind> {
    static constexpr std::string_view typeName = "ShortcutKind";
    static constexpr std::array cases{std::pair{ShortcutKind::url, std::string_view("url")},
                                      std::pair{ShortcutKind::app, std::string_view("app")},
                                      std::pair{ShortcutKind::scheme, std::string_view("scheme")}};
};

namespace ShortcutKinds {

// Classifies typed text: an application path first (ends in ".app" or holds "/Applications/"),
// then a web address, else a URL scheme.
ShortcutKind detect(const QString& text);

// The web address a text stands for: an http(s) URL as parsed, or "https://" + text when that has
// a host with a dot (or "localhost"); none otherwise, also for any other scheme.
std::optional<QUrl> webURL(const QString& text);

} // namespace ShortcutKinds

} // namespace quaymark
