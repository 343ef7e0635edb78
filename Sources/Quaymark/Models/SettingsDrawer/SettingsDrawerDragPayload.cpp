#include "Models/SettingsDrawer/SettingsDrawerDragPayload.hpp"

#include <QMimeData>

namespace quaymark::SettingsDrawerDragPayload {

QMimeData* mimeData(const QString& id, const char* mimeType)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), id.toUtf8());
    return data;
}

std::optional<QString> id(const QByteArray& payload)
{
    if (payload.isEmpty() || payload.size() > kMaximumBytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(payload);
    if (text.toUtf8() != payload) // not valid UTF-8
        return std::nullopt;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.isSpace() || c == QChar::ReplacementCharacter
            || c.category() == QChar::Other_Format)
            return std::nullopt;
    return text;
}

std::optional<QString> id(const QMimeData& data, const char* mimeType)
{
    const QString type = QString::fromLatin1(mimeType);
    if (!data.hasFormat(type))
        return std::nullopt;
    return id(data.data(type));
}

} // namespace quaymark::SettingsDrawerDragPayload
