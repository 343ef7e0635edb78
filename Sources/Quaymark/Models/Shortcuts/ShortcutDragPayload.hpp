#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace quaymark {

// The shortcut a drag of the shortcuts widget carries: its UUID under the shortcut type, and
// "quaymark-shortcut:" with the UUID as plain text. Readers of drag bytes another program may
// have written: bounded, strict, never throwing.
namespace ShortcutDragPayload {

inline const QString textPrefix = QStringLiteral("quaymark-shortcut:");
// Longer entries are no identifier of ours.
constexpr qsizetype maximumBytes = 4096;

// The UUID text as written: upper case, without braces.
QByteArray entryBytes(const QUuid& id);
QString plainText(const QUuid& id);

// The shortcut-type entry: a UUID (with or without braces, any letter case, surrounding blanks
// ignored); none for anything else, the null UUID included.
std::optional<QUuid> idFromEntry(const QByteArray& bytes);
// The plain-text form: the prefix (exactly) and a UUID as above.
std::optional<QUuid> idFromPlainText(const QByteArray& bytes);

} // namespace ShortcutDragPayload

} // namespace quaymark
