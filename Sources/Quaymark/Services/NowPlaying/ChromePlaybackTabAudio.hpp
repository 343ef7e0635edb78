#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// Which tabs of browsers read through Accessibility play, by address or title (the scripted
// browsers' tabs are resolved by ChromeTabAudioStateResolver in the central state).
namespace GenericTabAudioStateResolver {
using BundleIdentifierOf = std::function<std::optional<QString>(const NowPlayingInfo& item)>;

QSet<QString> audibleTabIDs(const QList<NowPlayingInfo>& nowPlayingItems, const QList<GenericTabInfo>& tabs,
                            const BundleIdentifierOf& bundleIdentifier);
// The item's tab among the browser's non-private tabs (bundle identifiers compared without case).
std::optional<GenericTabInfo> tab(const NowPlayingInfo& item, const QString& bundleIdentifier, const QList<GenericTabInfo>& tabs);
// The first tab with the item's exact address, else the one tab whose folded title equals the
// item's, else the one whose folded title contains it or lies within it; where several tabs fit
// equally, none (keys shorter than 4 characters never match).
std::optional<GenericTabInfo> match(const NowPlayingInfo& item, const QList<GenericTabInfo>& tabs);
// Case, diacritics and width folded, all white space removed.
QString titleKey(const QString& title);
} // namespace GenericTabAudioStateResolver

} // namespace quaymark
