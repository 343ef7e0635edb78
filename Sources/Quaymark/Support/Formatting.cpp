#include "Support/Formatting.hpp"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace Formatting {

QString byteCount(qint64 bytes)
{
    const QLocale locale = QLocale::system();
    QString text = locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    const QString zero = QString(locale.decimalPoint()) + locale.zeroDigit();
    if (const qsizetype at = text.indexOf(zero); at > 0 && (at + zero.size() == text.size() || !text.at(at + zero.size()).isDigit()))
        text.remove(at, zero.size());
    return text;
}

QString time(double seconds)
{
    if (!std::isfinite(seconds) || !(seconds > 0))
        return QStringLiteral("0:00");
    // Far beyond any media duration; keeps the conversion defined.
    const double capped = std::min(seconds, 9.0e15);
    const auto s = static_cast<qint64>(std::trunc(capped));
    const qint64 minutes = (s % 3600) / 60;
    const qint64 rest = s % 60;
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(minutes, 2, 10, QChar(u'0')).arg(rest, 2, 10, QChar(u'0'));
}

} // namespace Formatting

} // namespace quaymark
