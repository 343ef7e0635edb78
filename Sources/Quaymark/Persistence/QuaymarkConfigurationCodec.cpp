#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include "Json/JsonText.hpp"

#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace quaymark {

namespace {

bool isWholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.2e18;
}

bool inRange(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

template <class Shortcut, class F>
void forEachIconPath(Shortcut& shortcut, F&& f)
{
    f(shortcut.iconImagePath);
    f(shortcut.defaultIconImagePath);
}

} // namespace

bool QuaymarkConfigurationCodec::isPlainResourceName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

QuaymarkConfigurationDocument QuaymarkConfigurationCodec::defaultDocument()
{
    QuaymarkConfigurationDocument document;
    for (auto& shortcut : document.configuration.appSettings.shortcuts)
        forEachIconPath(shortcut, [](std::optional<QString>& path) {
            if (path && !path->isEmpty() && !path->startsWith(ownReferencePrefix))
                path = resourcePrefix + QFileInfo(*path).fileName();
        });
    return document;
}

QJsonObject QuaymarkConfigurationCodec::mergingMissingFields(const QJsonObject& file, const QJsonObject& defaults)
{
    QJsonObject result = file;
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        const auto present = file.constFind(it.key());
        if (present == file.constEnd())
            result.insert(it.key(), it.value());
        else if (present->isObject() && it->isObject())
            result.insert(it.key(), mergingMissingFields(present->toObject(), it->toObject()));
        // Otherwise the file's value stays: arrays are never merged, a null stays null.
    }
    return result;
}

std::optional<QString> QuaymarkConfigurationCodec::storableFailure(const QuaymarkConfiguration& configuration)
{
    QSet<QUuid> identities;
    for (const auto& shortcut : configuration.appSettings.shortcuts) {
        if (identities.contains(shortcut.id))
            return QStringLiteral("two shortcuts share the identity %1").arg(shortcut.id.toString(QUuid::WithoutBraces).toUpper());
        identities.insert(shortcut.id);
    }
    const auto& appearance = configuration.appearance;
    if (!inRange(appearance.panelFontSize, minimumPanelFontSize, maximumPanelFontSize))
        return QStringLiteral("panel font size %1 is outside 8...40").arg(appearance.panelFontSize);
    if (!inRange(appearance.runningAppIconSize, minimumIconSize, maximumIconSize))
        return QStringLiteral("running-app icon size %1 is outside 16...128").arg(appearance.runningAppIconSize);
    if (!inRange(appearance.applicationIconSize, minimumIconSize, maximumIconSize))
        return QStringLiteral("application icon size %1 is outside 16...128").arg(appearance.applicationIconSize);
    for (auto it = configuration.shortcutAssets.constBegin(); it != configuration.shortcutAssets.constEnd(); ++it)
        if (it->isEmpty() || it->size() > maximumAssetBytes)
            return QStringLiteral("shortcut asset %1 holds %2 bytes").arg(it.key()).arg(it->size());
    const auto& settings = configuration.appSettings;
    for (const double value : {settings.panelWidth, settings.triggerWidth, settings.shortcutIconSize,
                               settings.centeredPanelWidth.value_or(0.0)})
        if (!std::isfinite(value))
            return QStringLiteral("a panel size is not a finite number");
    return std::nullopt;
}

std::optional<QString> QuaymarkConfigurationCodec::validationFailure(const QuaymarkConfiguration& configuration)
{
    if (auto failure = storableFailure(configuration))
        return failure;
    for (const auto& shortcut : configuration.appSettings.shortcuts) {
        std::optional<QString> failure;
        forEachIconPath(shortcut, [&](const std::optional<QString>& path) {
            if (failure || !path || path->isEmpty() || path->startsWith(resourcePrefix))
                return;
            if (path->startsWith(assetPrefix) && configuration.shortcutAssets.contains(path->mid(assetPrefix.size())))
                return;
            failure = QStringLiteral("shortcut icon path \"%1\" is neither a resource nor an embedded asset").arg(*path);
        });
        if (failure)
            return failure;
    }
    return std::nullopt;
}

JsonResult<QByteArray> QuaymarkConfigurationCodec::encode(const QuaymarkConfigurationDocument& document)
{
    return writeJsonPretty(encodeJsonValue(document));
}

std::expected<QuaymarkConfigurationDocument, QuaymarkConfigurationError>
QuaymarkConfigurationCodec::decode(const QByteArray& bytes)
{
    if (bytes.size() > maximumInputBytes)
        return std::unexpected(QuaymarkConfigurationError::tooLarge());
    const auto invalid = std::unexpected(QuaymarkConfigurationError::invalidFile());

    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->isObject())
        return invalid;
    const QJsonObject file = parsed->toObject();
    const QJsonValue format = file.value(QStringLiteral("format"));
    if (!format.isString() || format.toString() != formatMarker)
        return invalid;
    const QJsonValue version = file.value(QStringLiteral("version"));
    if (!isWholeNumber(version) || !file.value(QStringLiteral("configuration")).isObject())
        return invalid;
    if (version.toInteger() != supportedVersion)
        return std::unexpected(QuaymarkConfigurationError::unsupportedVersion(version.toInteger()));

    const QJsonValue defaults = encodeJsonValue(defaultDocument());
    auto decoded = decodeJsonValue<QuaymarkConfigurationDocument>(mergingMissingFields(file, defaults.toObject()));
    if (!decoded)
        return invalid;

    // A resource reference is only ever a plain file name; anything else is treated as absent.
    for (auto& shortcut : decoded->configuration.appSettings.shortcuts)
        forEachIconPath(shortcut, [](std::optional<QString>& path) {
            if (path && path->startsWith(resourcePrefix) && !isPlainResourceName(path->mid(resourcePrefix.size())))
                path.reset();
        });

    if (validationFailure(decoded->configuration))
        return invalid;
    return std::move(*decoded);
}

} // namespace quaymark
