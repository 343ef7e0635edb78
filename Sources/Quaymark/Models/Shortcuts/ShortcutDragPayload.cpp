#include "Models/Shortcuts/ShortcutDragPayload.hpp"

namespace quaymark {

QByteArray ShortcutDragPayload::entryBytes(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toUtf8();
}

QString ShortcutDragPayload::plainText(const QUuid& id)
{
    return textPrefix + QString::fromUtf8(entryBytes(id));
}

std::optional<QUuid> ShortcutDragPayload::idFromEntry(const QByteArray& bytes)
{
    if (bytes.size() > maximumBytes)
        return std::nullopt;
    QByteArray trimmed = bytes.trimmed();
    if (trimmed.size() == 38 && trimmed.front() == '{' && trimmed.back() == '}')
        trimmed = trimmed.mid(1, 36);
    // Exactly the 36 characters: QUuid would read a longer text by its start.
    if (trimmed.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(QLatin1StringView(trimmed));
    if (id.isNull())
        return std::nullopt;
    return id;
}

std::optional<QUuid> ShortcutDragPayload::idFromPlainText(const QByteArray& bytes)
{
    if (bytes.size() > maximumBytes)
        return std::nullopt;
    const QByteArray prefix = textPrefix.toUtf8();
    if (!bytes.startsWith(prefix))
        return std::nullopt;
    return idFromEntry(bytes.mid(prefix.size()));
}

} // namespace quaymark
