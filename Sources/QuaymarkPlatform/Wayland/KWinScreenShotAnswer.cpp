#include "Wayland/KWinScreenShotAnswer.hpp"

#include <QMetaType>

#include <optional>

#include <algorithm>
#include <iterator>

namespace quaymark::platform::kwin_screenshot {

namespace {

// QImage's four-byte formats: RGB32, ARGB32, ARGB32_Premultiplied, RGBX8888, RGBA8888,
// RGBA8888_Premultiplied.
constexpr int kFourByteFormats[] = {4, 5, 6, 16, 17, 18};

std::optional<qint64> answerNumber(const QVariantMap& answer, const QString& key)
{
    const QVariant value = answer.value(key);
    switch (value.metaType().id()) {
    case QMetaType::UInt:
        return qint64(value.toUInt());
    case QMetaType::Int:
        return value.toInt() >= 0 ? std::optional<qint64>(value.toInt()) : std::nullopt;
    case QMetaType::ULongLong:
        return value.toULongLong() <= quint64(maximumBytes) ? std::optional<qint64>(qint64(value.toULongLong())) : std::nullopt;
    case QMetaType::LongLong:
        return value.toLongLong() >= 0 ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Layout> layout(const QVariantMap& answer, QString* why)
{
    const auto refuse = [why](QString reason) -> std::optional<Layout> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    const QVariant type = answer.value(QStringLiteral("type"));
    if (type.metaType().id() != QMetaType::QString || type.toString() != QLatin1String("raw"))
        return refuse(QStringLiteral("the answer is no raw picture"));
    const auto width = answerNumber(answer, QStringLiteral("width"));
    const auto height = answerNumber(answer, QStringLiteral("height"));
    const auto stride = answerNumber(answer, QStringLiteral("stride"));
    const auto format = answerNumber(answer, QStringLiteral("format"));
    if (!width || !height || !stride || !format)
        return refuse(QStringLiteral("the answer lacks the picture's size or format"));
    if (std::find(std::begin(kFourByteFormats), std::end(kFourByteFormats), *format) == std::end(kFourByteFormats))
        return refuse(QStringLiteral("the picture's format %1 is not one of four bytes a pixel").arg(*format));
    if (*width <= 0 || *height <= 0 || *width > maximumSide || *height > maximumSide)
        return refuse(QStringLiteral("the picture's size %1 x %2 is out of bounds").arg(*width).arg(*height));
    if (*stride < *width * 4 || *stride % 4 != 0 || *stride > maximumSide * 4 * 2)
        return refuse(QStringLiteral("the picture's row length %1 does not fit its width %2").arg(*stride).arg(*width));
    const qint64 bytes = *stride * *height;
    if (bytes > maximumBytes)
        return refuse(QStringLiteral("the picture's %1 bytes are too many").arg(bytes));
    return Layout{int(*format), int(*width), int(*height), *stride, bytes};
}

QString refusalText(const QString& errorName)
{
    if (errorName == QLatin1String("org.kde.KWin.ScreenShot2.Error.NoAuthorized"))
        return QStringLiteral("KWin takes no window pictures for this program: its desktop entry needs the line "
                              "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2");
    return {};
}

} // namespace quaymark::platform::kwin_screenshot
