#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/NowPlaying/ChromeTabMediaInfo.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quaymark {

// Where a now-playing item plays: its tab and window identities, and the scoring of browser tabs
// against its title and subtitle. Pure.
namespace NowPlayingTabMatching {

inline constexpr int minimumTabScore = 70;
inline constexpr int minimumMediaTabScore = 120;

// From Chrome: a "chrome-tab:" id, an http or https address, or a source naming Google Chrome.
bool isFromChrome(const NowPlayingInfo& item);
// "chrome-tab:<window>:<tab>", both parts present: (window id, tab id).
std::optional<std::pair<QString, QString>> chromeTabIdentity(const QString& id);
// "app-window:<bundle identifier>:<window number>", split at the last ":".
std::optional<std::pair<QString, quint32>> appWindowIdentity(const QString& id);
// The whole normalised text, then its pieces between separators; 2 characters or more, no repeats.
QStringList keywords(const QString& text);

int tabScore(const ChromeTabInfo& tab, const QString& mediaTitle, const QStringList& titleKeywords,
             const QStringList& subtitleKeywords);
int mediaTabScore(const ChromeTabMediaInfo& tab, const QString& mediaTitle, const QStringList& titleKeywords,
                  const QStringList& subtitleKeywords);

// The best-scoring tab at or above the bar (the earlier one on a tie); none for the placeholder,
// an empty list or a title under 2 characters.
std::optional<ChromeTabInfo> bestTab(const QList<ChromeTabInfo>& tabs, const NowPlayingInfo& item);
std::optional<ChromeTabInfo> bestTab(const QList<ChromeTabMediaInfo>& tabs, const NowPlayingInfo& item);

} // namespace NowPlayingTabMatching

} // namespace quaymark
