#include "Models/Browsers/BrowserTabShareLink.hpp"

namespace quaymark::BrowserTabShareLink {

QString titleAndLink(const QString& title, const QString& address)
{
    QString escaped = title.trimmed();
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('['), QStringLiteral("\\["));
    escaped.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return QStringLiteral("[ ") + escaped + QStringLiteral(" ](") + address + QLatin1Char(')');
}

} // namespace quaymark::BrowserTabShareLink
