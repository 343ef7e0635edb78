#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;

// The drawer's launch history in the runtime store: history key ("path:" + standardised path, and
// "bundle:" + identifier when there is one) to the launch time in seconds since 1970. It keeps its
// newest entries only. All functions are static; reading is safe on any thread.
namespace ApplicationLaunchHistory {

inline const QString storageKey = QStringLiteral("Quaymark.launchpadRecentLaunches.v1");
// Entries kept (the newest); two per application with a bundle identifier.
inline constexpr int maximumEntries = 500;
// A stored text larger than this, or a key longer than this, is not read.
inline constexpr qsizetype maximumTextBytes = 256 * 1024;
inline constexpr qsizetype maximumKeyLength = 4096;

using LaunchTimes = QHash<QString, double>;

QStringList historyKeys(const std::optional<QString>& bundleIdentifier, const QUrl& appURL);

// The stored text: a JSON object from key to a finite number; anything else reads as empty,
// members of another kind are skipped, and only the newest maximumEntries are kept.
LaunchTimes decode(const QByteArray& text);
// The newest `limit` entries (ties kept by key order, so the choice does not hang on hashing).
LaunchTimes newest(const LaunchTimes& times, int limit = maximumEntries);

LaunchTimes load(const QuaymarkRuntimeStore& store);
// Sets `now` under every key of the application and writes the map back, trimmed to the bound.
void recordLaunch(QuaymarkRuntimeStore& store, const std::optional<QString>& bundleIdentifier, const QUrl& appURL,
                  const QDateTime& now);
// The latest time stored under the application's keys.
std::optional<QDateTime> lastUsedAt(const LaunchTimes& times, const std::optional<QString>& bundleIdentifier,
                                    const QUrl& appURL);
std::optional<QDateTime> lastUsedAt(const QuaymarkRuntimeStore& store, const std::optional<QString>& bundleIdentifier,
                                    const QUrl& appURL);

} // namespace ApplicationLaunchHistory

} // namespace quaymark
