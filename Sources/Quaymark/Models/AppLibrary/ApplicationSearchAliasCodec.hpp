#pragma once

#include <QMap>
#include <QString>

namespace quaymark {

// Application id to the user's alias text (several aliases separated by single spaces).
using ApplicationSearchAliases = QMap<QString, QString>;

// The stored form of the search aliases: the text of one JSON object from application id to
// alias text, under the configuration key "Quaymark.launchpadAppSearchAliases.v1".
namespace ApplicationSearchAliasCodec {

inline constexpr auto kConfigurationKey = "Quaymark.launchpadAppSearchAliases.v1";
// A stored text longer than this, or with more aliases, is unreadable.
constexpr qsizetype kMaximumTextBytes = 1024 * 1024;
constexpr qsizetype kMaximumAliases = 10000;

// The aliases of the stored text; an empty map for a missing, malformed or oversized text, or one
// whose values are not all texts.
ApplicationSearchAliases decode(const QString& text);
// The JSON text of the aliases (keys sorted, compact).
QString encode(const ApplicationSearchAliases& aliases);

// A text saved in the alias editor: split at white space, empty pieces dropped, the rest joined
// with single spaces.
QString savedAliasText(const QString& typed);
// The aliases after the user saved `typed` for the application: a non-empty saved text becomes
// its alias, an empty one removes its alias. A new alias beyond kMaximumAliases is not added.
ApplicationSearchAliases withSavedAlias(ApplicationSearchAliases aliases, const QString& appID, const QString& typed);

} // namespace ApplicationSearchAliasCodec

} // namespace quaymark
