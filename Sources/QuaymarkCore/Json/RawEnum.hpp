#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

namespace quaymark {

// An enumeration stored by raw text declares its cases once:
//
//   template <> struct RawEnumTraits<ShortcutKind> {
//       static constexpr std::string_view typeName = "ShortcutKind";
//       static constexpr std::array cases{std::pair{ShortcutKind::url, std::string_view("url")}, ...};
//   };
//
// and gets toRaw(), fromRaw<E>(), allCases<E>(), qHash() (of the raw text) and its JSON form.
template <class E>
struct RawEnumTraits;

template <class E>
concept RawEnumeration = std::is_enum_v<E> && requires {
    RawEnumTraits<E>::cases;
    RawEnumTraits<E>::typeName;
};

template <RawEnumeration E>
QString toRaw(E value)
{
    for (const auto& [c, raw] : RawEnumTraits<E>::cases)
        if (c == value)
            return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    return {};
}

// Exact, case-sensitive match of a raw value; none for any other text.
template <RawEnumeration E>
std::optional<E> fromRaw(QStringView raw)
{
    for (const auto& [c, text] : RawEnumTraits<E>::cases)
        if (raw == QLatin1StringView(text.data(), qsizetype(text.size())))
            return c;
    return std::nullopt;
}

// Every case in declaration order.
template <RawEnumeration E>
constexpr auto allCases()
{
    constexpr auto& cases = RawEnumTraits<E>::cases;
    std::array<E, cases.size()> result{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        result[i] = cases[i].first;
    return result;
}

template <RawEnumeration E>
size_t qHash(E value, size_t seed = 0) noexcept
{
    return ::qHash(toRaw(value), seed);
}

} // namespace quaymark
