#include "Freedesktop/Session/StatusNotifierItemNames.hpp"

#include <QRegularExpression>

namespace quaymark::platform {

std::optional<QString> StatusNotifierItemNames::busName(const QString& registeredItem)
{
    const QString name = registeredItem.section(QLatin1Char('/'), 0, 0);
    // A unique name (":1.45") or a well-known one of two or more dotted words.
    static const QRegularExpression valid(
        QStringLiteral(R"(^(:[0-9]+\.[0-9]+|[A-Za-z_-][A-Za-z0-9_-]*(\.[A-Za-z_-][A-Za-z0-9_-]*)+)$)"));
    if (name.isEmpty() || name.size() > 255 || !valid.match(name).hasMatch())
        return std::nullopt;
    return name;
}

QStringList StatusNotifierItemNames::busNames(const QStringList& registeredItems)
{
    QStringList names;
    for (const QString& item : registeredItems.mid(0, maximumItems))
        if (const auto name = busName(item); name && !names.contains(*name))
            names.append(*name);
    return names;
}

} // namespace quaymark::platform
