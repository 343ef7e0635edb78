#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The JSON text of the drawer's text-valued settings: compact on write, and on read none for an
// empty text, a text past kMaximumBytes or one that is not of the expected shape.
namespace FinderDrawerSettingsText {

inline constexpr qsizetype kMaximumBytes = 1024 * 1024;

// An array of texts.
std::optional<QStringList> decodeTextList(const QString& text);
// An object from text to text.
std::optional<QHash<QString, QString>> decodeTextMap(const QString& text);
QString encode(const QStringList& texts);
QString encode(const QHash<QString, QString>& texts);

} // namespace FinderDrawerSettingsText

} // namespace quaymark
