#pragma once

#include "Persistence/QuaymarkConfigurationDocument.hpp"
#include "Persistence/QuaymarkConfigurationError.hpp"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <expected>
#include <optional>

namespace quaymark {

// The only reader and writer of the configuration file format. Lenient towards missing keys (they
// are filled from the default document first), strict about everything else. Stateless and safe
// from any thread.
class QuaymarkConfigurationCodec {
public:
    static constexpr qint64 maximumInputBytes = 67'108'864;
    static constexpr qint64 maximumAssetBytes = 8'388'608;
    static constexpr qint64 supportedVersion = 1;
    static constexpr double minimumPanelFontSize = 8;
    static constexpr double maximumPanelFontSize = 40;
    static constexpr double minimumIconSize = 16;
    static constexpr double maximumIconSize = 128;
    static inline const QString formatMarker = QStringLiteral("com.quaymark.configuration");
    static inline const QString resourcePrefix = QStringLiteral("quaymark-resource:");
    static inline const QString assetPrefix = QStringLiteral("quaymark-asset:");
    static inline const QString ownReferencePrefix = QStringLiteral("quaymark-");

    // A file of a newer version is refused unless `acceptsNewerVersion`: then the keys this build
    // knows are read as its own.
    static std::expected<QuaymarkConfigurationDocument, QuaymarkConfigurationError> decode(const QByteArray& bytes,
                                                                                             bool acceptsNewerVersion = false);
    // Pretty-printed UTF-8 JSON with sorted keys and unescaped "/". Fails only for a value JSON
    // cannot hold (a float that is not finite).
    static JsonResult<QByteArray> encode(const QuaymarkConfigurationDocument& document);

    // A rule a configuration breaks: why, and where below "configuration" (object keys as text,
    // list positions as numbers), e.g. ["appearance", "panelFontSize"] or ["appSettings", "shortcuts", 2].
    struct ValidationIssue {
        QString reason;
        QJsonArray path;
    };
    // The rules a stored configuration must pass, in their order; the first one it breaks.
    static std::optional<ValidationIssue> validationIssue(const QuaymarkConfiguration& configuration);
    // The rules a stored configuration must pass, in their order; the first failure's reason.
    static std::optional<QString> validationFailure(const QuaymarkConfiguration& configuration);
    // The rules that hold in memory too (every rule but the stored icon-path form), plus every
    // float being finite, so that a configuration passing it always saves.
    static std::optional<QString> storableFailure(const QuaymarkConfiguration& configuration);
    // The first panel size a file's object (top level) holds outside its range: the panel's width,
    // its centred width, the trigger width and the shortcut icon size. Decoding clamps them, so only
    // the file shows them; the strict reading takes them clamped, the lenient one makes each fall
    // back alone.
    static std::optional<ValidationIssue> storedRangeIssue(const QJsonObject& file);

    // A resource reference names one plain file of the resource folder: not empty, no "/" or "\",
    // not "." or "..", no NUL.
    static bool isPlainResourceName(const QString& name);

    static QuaymarkConfigurationDocument defaultDocument();
    // The default document in its JSON form, made once.
    static const QJsonObject& defaultObject();
    // Decoding's first steps: the size limit, the JSON object with the format marker, an integer
    // version of 1 (or above, when `acceptsNewerVersion`) and a configuration object. The file's
    // top-level object.
    static std::expected<QJsonObject, QuaymarkConfigurationError> parseTopLevel(const QByteArray& bytes, bool acceptsNewerVersion = false);
    // Resource references that are no plain file name become absent.
    static void dropUnsafeResourceReferences(QuaymarkConfiguration& configuration);
    // Fills every key missing in `file` from `defaults`, recursing into objects present in both.
    static QJsonObject mergingMissingFields(const QJsonObject& file, const QJsonObject& defaults);
};

} // namespace quaymark
