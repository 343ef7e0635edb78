#include "Freedesktop/Applications/LauncherEntryAnswers.hpp"

namespace quaymark::platform::LauncherEntryAnswers {

std::optional<QString> identifier(const QString& applicationUri)
{
    static const QLatin1String scheme("application://");
    if (applicationUri.size() > maximumUriLength || !applicationUri.startsWith(scheme))
        return std::nullopt;
    QString id = applicationUri.mid(scheme.size());
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(8);
    if (id.isEmpty() || id.size() > maximumIdentifierLength || id.startsWith(u'.'))
        return std::nullopt;
    for (const QChar c : id)
        if (c == u'/' || c.category() == QChar::Other_Control || c.isSpace())
            return std::nullopt;
    return id;
}

std::optional<LauncherEntryUpdate> update(const QString& applicationUri, const AtspiWireValue& properties)
{
    const std::optional<QString> id = identifier(applicationUri);
    const AtspiWireValue& map = AtspiAnswers::unwrapped(properties);
    if (!id || map.kind != AtspiWireValue::Kind::Map || map.items.size() % 2 != 0
        || map.items.size() / 2 > maximumProperties)
        return std::nullopt;
    LauncherEntryUpdate result;
    result.identifier = *id;
    for (qsizetype i = 0; i + 1 < map.items.size(); i += 2) {
        const AtspiWireValue& key = map.items[i];
        if (key.kind != AtspiWireValue::Kind::Text)
            return std::nullopt;
        if (key.text == QLatin1String("count")) {
            if (const std::optional<qint64> count = AtspiAnswers::integer(map.items[i + 1]))
                result.count = std::max<qint64>(*count, 0);
        } else if (key.text == QLatin1String("count-visible")) {
            if (const std::optional<bool> visible = AtspiAnswers::boolean(map.items[i + 1]))
                result.countVisible = *visible;
        }
    }
    return result;
}

} // namespace quaymark::platform::LauncherEntryAnswers
