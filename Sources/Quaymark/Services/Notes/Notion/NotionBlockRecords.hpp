#pragma once

#include "Models/Notes/NotionSidebarModels.hpp"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quaymark {

class NotionCacheDatabase;

// Notion's own encodings of what a sidebar row shows: id lists (JSON arrays of UUID texts),
// rich-text titles (arrays of segments whose first element is the text) and edit times in
// milliseconds. Pure, except stampEditedTimes, which reads the cache.
namespace NotionBlockRecords {

// Whether the text is a UUID in the hyphenated 8-4-4-4-12 form, either letter case.
bool isHyphenatedUuid(QStringView text);
std::optional<QUuid> hyphenatedUuid(QStringView text);

// The UUID texts of a JSON array of strings, unchanged and in order; empty when the text is not
// such an array (one non-string element rejects the whole list).
QStringList ids(const std::optional<QString>& json);
// The joined segment texts, trimmed; "Untitled" (localised) when nothing is left.
QString title(const std::optional<QString>& json);
// Like title, without invisible separators and with line feeds as spaces; none when empty.
std::optional<QString> plainText(const std::optional<QString>& json);

// Sets each entry's edit time and parent title from the cache, in one statement; a failed
// statement leaves the entries as they were.
void stampEditedTimes(QList<NotionSidebarEntry>& entries, NotionCacheDatabase& database, const NotionSidebarSource& source);

// Saved windows, most recently focused ("focusOrder" highest) first; equal ones keep their order.
void sortWindowsByFocus(QList<QJsonObject>& windows);

} // namespace NotionBlockRecords

} // namespace quaymark
