#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quaymark {

// How the items of one folder are ordered; the identifier is what the per-folder setting stores.
enum class FinderDrawerSortMode { none, name, kind, application, lastOpened, added, modified, created, size, tags };

namespace FinderDrawerSortModes {

inline constexpr std::array<FinderDrawerSortMode, 10> allCases{
    FinderDrawerSortMode::none,    FinderDrawerSortMode::name,     FinderDrawerSortMode::kind,
    FinderDrawerSortMode::application, FinderDrawerSortMode::lastOpened, FinderDrawerSortMode::added,
    FinderDrawerSortMode::modified, FinderDrawerSortMode::created, FinderDrawerSortMode::size,
    FinderDrawerSortMode::tags};

QString identifier(FinderDrawerSortMode mode);
// The mode of a stored identifier (case-sensitive); none for any other text.
std::optional<FinderDrawerSortMode> fromIdentifier(const QString& identifier);
QString titleKey(FinderDrawerSortMode mode);
// The title in the interface language.
QString title(FinderDrawerSortMode mode);

} // namespace FinderDrawerSortModes

} // namespace quaymark
