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

namespace {

using CodecValidationIssue = QuaymarkConfigurationCodec::ValidationIssue;

// The rules that hold in memory too; `stored` adds the stored icon-path form.
std::optional<CodecValidationIssue> firstValidationIssue(const QuaymarkConfiguration& configuration, bool stored)
{
    using Codec = QuaymarkConfigurationCodec;
    const auto& settings = configuration.appSettings;
    QSet<QUuid> identities;
    for (qsizetype i = 0; i < settings.shortcuts.size(); ++i) {
        const QUuid& id = settings.shortcuts[i].id;
        if (identities.contains(id))
            return CodecValidationIssue{QStringLiteral("two shortcuts share the identity %1").arg(id.toString(QUuid::WithoutBraces).toUpper()),
                         {QStringLiteral("appSettings"), QStringLiteral("shortcuts"), double(i)}};
        identities.insert(id);
    }
    const auto& appearance = configuration.appearance;
    if (!inRange(appearance.panelFontSize, Codec::minimumPanelFontSize, Codec::maximumPanelFontSize))
        return CodecValidationIssue{QStringLiteral("panel font size %1 is outside 8...40").arg(appearance.panelFontSize),
                     {QStringLiteral("appearance"), QStringLiteral("panelFontSize")}};
    if (!inRange(appearance.runningAppIconSize, Codec::minimumIconSize, Codec::maximumIconSize))
        return CodecValidationIssue{QStringLiteral("running-app icon size %1 is outside 16...128").arg(appearance.runningAppIconSize),
                     {QStringLiteral("appearance"), QStringLiteral("runningAppIconSize")}};
    if (!inRange(appearance.applicationIconSize, Codec::minimumIconSize, Codec::maximumIconSize))
        return CodecValidationIssue{QStringLiteral("application icon size %1 is outside 16...128").arg(appearance.applicationIconSize),
                     {QStringLiteral("appearance"), QStringLiteral("applicationIconSize")}};
    for (auto it = configuration.shortcutAssets.constBegin(); it != configuration.shortcutAssets.constEnd(); ++it)
        if (it->isEmpty() || it->size() > Codec::maximumAssetBytes)
            return CodecValidationIssue{QStringLiteral("shortcut asset %1 holds %2 bytes").arg(it.key()).arg(it->size()),
                         {QStringLiteral("shortcutAssets"), it.key()}};
    for (const double value : {settings.panelWidth, settings.triggerWidth, settings.shortcutIconSize,
                               settings.centeredPanelWidth.value_or(0.0)})
        if (!std::isfinite(value))
            return CodecValidationIssue{QStringLiteral("a panel size is not a finite number"), {QStringLiteral("appSettings")}};
    if (!stored)
        return std::nullopt;
    for (qsizetype i = 0; i < settings.shortcuts.size(); ++i) {
        const auto& shortcut = settings.shortcuts[i];
        for (const auto& [field, path] : {std::pair{QStringLiteral("iconImagePath"), &shortcut.iconImagePath},
                                          std::pair{QStringLiteral("defaultIconImagePath"), &shortcut.defaultIconImagePath}}) {
            if (!*path || (*path)->isEmpty() || (*path)->startsWith(Codec::resourcePrefix))
                continue;
            if ((*path)->startsWith(Codec::assetPrefix)
                && configuration.shortcutAssets.contains((*path)->mid(Codec::assetPrefix.size())))
                continue;
            return CodecValidationIssue{QStringLiteral("shortcut icon path \"%1\" is neither a resource nor an embedded asset").arg(**path),
                         {QStringLiteral("appSettings"), QStringLiteral("shortcuts"), double(i), field}};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QuaymarkConfigurationCodec::ValidationIssue> QuaymarkConfigurationCodec::storedRangeIssue(const QJsonObject& file)
{
    const QJsonObject settings =
        file.value(QStringLiteral("configuration")).toObject().value(QStringLiteral("appSettings")).toObject();
    const struct {
        QString key;
        double (*clamped)(double);
    } sizes[] = {
        {QStringLiteral("panelWidth"), &AppSettings::clampedPanelWidth},
        {QStringLiteral("centeredPanelWidth"), &AppSettings::clampedPanelWidth},
        {QStringLiteral("triggerWidth"), &AppSettings::clampedTriggerWidth},
        {QStringLiteral("shortcutIconSize"), &AppSettings::clampedShortcutIconSize},
    };
    for (const auto& size : sizes) {
        // Another kind of value fails to decode, and a null takes the default, on their own.
        const QJsonValue value = settings.value(size.key);
        if (!value.isDouble())
            continue;
        const double number = value.toDouble();
        if (!std::isfinite(number) || size.clamped(number) != number)
            return ValidationIssue{QStringLiteral("%1 %2 is outside its range").arg(size.key).arg(number),
                                   {QStringLiteral("appSettings"), size.key}};
    }
    return std::nullopt;
}

std::optional<QString> QuaymarkConfigurationCodec::storableFailure(const QuaymarkConfiguration& configuration)
{
    if (auto issue = firstValidationIssue(configuration, false))
        return issue->reason;
    return std::nullopt;
}

std::optional<QuaymarkConfigurationCodec::ValidationIssue>
QuaymarkConfigurationCodec::validationIssue(const QuaymarkConfiguration& configuration)
{
    return firstValidationIssue(configuration, true);
}

std::optional<QString> QuaymarkConfigurationCodec::validationFailure(const QuaymarkConfiguration& configuration)
{
    if (auto issue = firstValidationIssue(configuration, true))
        return issue->reason;
    return std::nullopt;
}

JsonResult<QByteArray> QuaymarkConfigurationCodec::encode(const QuaymarkConfigurationDocument& document)
{
    return writeJsonPretty(encodeJsonValue(document));
}

const QJsonObject& QuaymarkConfigurationCodec::defaultObject()
{
    static const QJsonObject object = encodeJsonValue(defaultDocument()).toObject();
    return object;
}

std::expected<QJsonObject, QuaymarkConfigurationError> QuaymarkConfigurationCodec::parseTopLevel(const QByteArray& bytes, bool acceptsNewerVersion)
{
    if (bytes.size() > maximumInputBytes)
        return std::unexpected(QuaymarkConfigurationError::tooLarge());
    const auto invalid = std::unexpected(QuaymarkConfigurationError::invalidFile());

    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->isObject())
        return invalid;
    QJsonObject file = parsed->toObject();
    const QJsonValue format = file.value(QStringLiteral("format"));
    if (!format.isString() || format.toString() != formatMarker)
        return invalid;
    const QJsonValue version = file.value(QStringLiteral("version"));
    if (!isWholeNumber(version) || !file.value(QStringLiteral("configuration")).isObject())
        return invalid;
    if (version.toInteger() != supportedVersion && !(acceptsNewerVersion && version.toInteger() > supportedVersion))
        return std::unexpected(QuaymarkConfigurationError::unsupportedVersion(version.toInteger()));
    return file;
}

void QuaymarkConfigurationCodec::dropUnsafeResourceReferences(QuaymarkConfiguration& configuration)
{
    // A resource reference is only ever a plain file name; anything else is treated as absent.
    for (auto& shortcut : configuration.appSettings.shortcuts)
        forEachIconPath(shortcut, [](std::optional<QString>& path) {
            if (path && path->startsWith(resourcePrefix) && !isPlainResourceName(path->mid(resourcePrefix.size())))
                path.reset();
        });
}

std::expected<QuaymarkConfigurationDocument, QuaymarkConfigurationError>
QuaymarkConfigurationCodec::decode(const QByteArray& bytes, bool acceptsNewerVersion)
{
    const auto file = parseTopLevel(bytes, acceptsNewerVersion);
    if (!file)
        return std::unexpected(file.error());
    const auto invalid = std::unexpected(QuaymarkConfigurationError::invalidFile());
    auto decoded = decodeJsonValue<QuaymarkConfigurationDocument>(mergingMissingFields(*file, defaultObject()));
    if (!decoded)
        return invalid;
    dropUnsafeResourceReferences(decoded->configuration);
    if (validationFailure(decoded->configuration))
        return invalid;
    return std::move(*decoded);
}

} // namespace quaymark
