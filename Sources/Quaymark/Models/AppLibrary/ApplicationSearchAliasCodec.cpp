#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace quaymark {

ApplicationSearchAliases ApplicationSearchAliasCodec::decode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty() || !JsonInputBounds{kMaximumTextBytes, 1}.admit(bytes))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    if (object.size() > kMaximumAliases)
        return {};
    ApplicationSearchAliases aliases;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return {};
        aliases.insert(it.key(), it.value().toString());
    }
    return aliases;
}

QString ApplicationSearchAliasCodec::encode(const ApplicationSearchAliases& aliases)
{
    QJsonObject object;
    for (auto it = aliases.constBegin(); it != aliases.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString ApplicationSearchAliasCodec::savedAliasText(const QString& typed)
{
    QString saved;
    QString piece;
    const auto endPiece = [&] {
        if (piece.isEmpty())
            return;
        if (!saved.isEmpty())
            saved.append(QLatin1Char(' '));
        saved.append(piece);
        piece.clear();
    };
    for (const QChar c : typed) {
        if (c.isSpace())
            endPiece();
        else
            piece.append(c);
    }
    endPiece();
    return saved;
}

ApplicationSearchAliases ApplicationSearchAliasCodec::withSavedAlias(ApplicationSearchAliases aliases, const QString& appID,
                                                                     const QString& typed)
{
    const QString saved = savedAliasText(typed);
    if (saved.isEmpty())
        aliases.remove(appID);
    else if (aliases.contains(appID) || aliases.size() < kMaximumAliases)
        aliases.insert(appID, saved);
    return aliases;
}

} // namespace quaymark
