#include "Services/Finder/FinderDrawerMetadataRows.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkLanguage.hpp"
#include "Platform/Media/MediaInfoReader.hpp"
#include "Platform/System/Spotlight.hpp"
#include "Services/Finder/PdfDocumentInfo.hpp"

#include <QFileInfo>
#include <QHashFunctions>
#include <QImageIOHandler>
#include <QImageReader>
#include <QLocale>
#include <QPixelFormat>

#include <cmath>

namespace quaymark {

namespace {

const QString times = QStringLiteral(" \u00D7 ");

FinderDrawerMetadataRow titledRow(const char* key, const char* english, const char* id, const QString& value)
{
    return {QString::fromLatin1(id), QuaymarkL10n::string(QString::fromLatin1(key), QString::fromLatin1(english)), value};
}

// A whole number's digits, or the number as printed when it has a fraction.
QString numberText(double value)
{
    if (std::isfinite(value) && std::floor(value) == value && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value);
}

QString variantText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QStringList: {
        return value.toStringList().join(QStringLiteral(", "));
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& element : value.toList())
            parts << variantText(element);
        return parts.join(QStringLiteral(", "));
    }
    default:
        return value.toString();
    }
}

// The orientation number of an image header (1 to 8) for the transformation it asks for.
int orientationNumber(QImageIOHandler::Transformations transformation)
{
    switch (int(transformation)) {
    case QImageIOHandler::TransformationMirror: return 2;
    case QImageIOHandler::TransformationRotate180: return 3;
    case QImageIOHandler::TransformationFlip: return 4;
    case QImageIOHandler::TransformationFlipAndRotate90: return 5;
    case QImageIOHandler::TransformationRotate90: return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90: return 7;
    case QImageIOHandler::TransformationRotate270: return 8;
    default: return 1;
    }
}

std::optional<QString> colorModel(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid: return std::nullopt;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
        return QStringLiteral("Gray");
    default:
        return QStringLiteral("RGB");
    }
}

} // namespace

size_t qHash(const FinderDrawerMetadataRow& row, size_t seed)
{
    return qHashMulti(seed, row.id, row.title, row.value);
}

size_t qHash(const FinderDrawerMetadataSection& section, size_t seed)
{
    seed = qHashMulti(seed, section.id, section.title);
    for (const FinderDrawerMetadataRow& row : section.rows)
        seed = qHash(row, seed);
    return seed;
}

QString FinderDrawerMetadataRows::yesNo(bool value)
{
    return value ? QuaymarkL10n::string(QStringLiteral("common.yes"), QStringLiteral("Yes"))
                 : QuaymarkL10n::string(QStringLiteral("common.no"), QStringLiteral("No"));
}

QList<FinderDrawerMetadataSection> FinderDrawerMetadataRows::sections(
    const QString& kind, std::optional<qint64> fileSize, const std::optional<QDateTime>& createdAt,
    const std::optional<QDateTime>& modifiedAt, const std::optional<QDateTime>& lastOpenedAt,
    const std::optional<QString>& source, const QStringList& tagNames, const std::optional<QString>& defaultApplicationName,
    const Rows& typeRows, const QUrl& locationURL)
{
    QList<FinderDrawerMetadataSection> sections;

    Rows basic{titledRow("finder.metadata.kind", "Kind", "kind", kind)};
    if (fileSize)
        basic << titledRow("finder.metadata.size", "Size", "size",
                     QLocale::system().formattedDataSize(*fileSize, 1, QLocale::DataSizeSIFormat));
    if (defaultApplicationName)
        basic << titledRow("finder.metadata.defaultApp", "Default App", "default-app", *defaultApplicationName);
    sections << FinderDrawerMetadataSection{QStringLiteral("basic"),
                                            QuaymarkL10n::string(QStringLiteral("finder.metadata.basic"), QStringLiteral("Basic")),
                                            basic};

    Rows time;
    if (createdAt)
        time << titledRow("finder.metadata.created", "Created", "created", dateText(*createdAt));
    if (modifiedAt)
        time << titledRow("finder.metadata.modified", "Modified", "modified", dateText(*modifiedAt));
    if (lastOpenedAt)
        time << titledRow("finder.metadata.lastOpened", "Last Opened", "opened", dateText(*lastOpenedAt));
    if (!time.isEmpty())
        sections << FinderDrawerMetadataSection{QStringLiteral("time"),
                                                QuaymarkL10n::string(QStringLiteral("finder.metadata.time"), QStringLiteral("Time")),
                                                time};

    if (!typeRows.isEmpty())
        sections << FinderDrawerMetadataSection{
            QStringLiteral("type"),
            QuaymarkL10n::string(QStringLiteral("finder.metadata.fileInfo"), QStringLiteral("File Information")), typeRows};

    Rows location{titledRow("finder.metadata.location", "Location", "location", locationURL.toLocalFile())};
    if (source)
        location << titledRow("finder.metadata.source", "Source", "source", *source);
    if (!tagNames.isEmpty())
        location << FinderDrawerMetadataRow{QStringLiteral("tags"),
                                            QuaymarkDesktopWords::text(QStringLiteral("finder.metadata.systemTags"),
                                                                       QStringLiteral("Finder Tags"), QStringLiteral("Tags")),
                                            tagNames.join(QStringLiteral(", "))};
    sections << FinderDrawerMetadataSection{
        QStringLiteral("location"),
        QuaymarkL10n::string(QStringLiteral("finder.metadata.locationAndSource"), QStringLiteral("Location & Source")),
        location};
    return sections;
}

FinderDrawerMetadataResult<FinderDrawerMetadataRows::Rows>
FinderDrawerMetadataRows::imageRows(const QUrl& url, const FinderDrawerMetadataIsCancelled& isCancelled)
{
    if (isMetadataBuildCancelled(isCancelled))
        return std::unexpected(metadataBuildCancelledError());
    QImageReader reader(url.toLocalFile());
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return Rows();
    Rows rows;
    const QSize size = reader.size();
    if (size.isValid())
        rows << titledRow("finder.metadata.dimensions", "Dimensions", "image-size",
                    QString::number(size.width()) + times + QString::number(size.height()) + QStringLiteral(" px"));
    const QImage::Format format = reader.imageFormat();
    if (const std::optional<QString> model = colorModel(format))
        rows << titledRow("finder.metadata.colorSpace", "Color Space", "image-color", *model);
    if (format != QImage::Format_Invalid) {
        const bool hasAlpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
        rows << FinderDrawerMetadataRow{QStringLiteral("image-alpha"), QStringLiteral("Alpha"), yesNo(hasAlpha)};
    }
    if (reader.supportsOption(QImageIOHandler::ImageTransformation))
        rows << titledRow("finder.metadata.orientation", "Orientation", "image-orientation",
                    QString::number(orientationNumber(reader.transformation())));
    return rows;
}

FinderDrawerMetadataResult<FinderDrawerMetadataRows::Rows>
FinderDrawerMetadataRows::mediaRows(const QUrl& url, const platform::MediaInfoReader* reader,
                                    const FinderDrawerMetadataIsCancelled& isCancelled)
{
    if (isMetadataBuildCancelled(isCancelled))
        return std::unexpected(metadataBuildCancelledError());
    if (!reader)
        return Rows();
    const std::expected<platform::MediaInfo, QString> info = reader->read(url.toLocalFile());
    if (!info)
        return std::unexpected(FinderDrawerMetadataError{FinderDrawerMetadataErrorKind::mediaLoadFailed, info.error()});
    if (isMetadataBuildCancelled(isCancelled))
        return std::unexpected(metadataBuildCancelledError());
    Rows rows{titledRow("finder.metadata.duration", "Duration", "media-duration", durationText(info->durationSeconds))};
    bool hasBitrate = false;
    if (const auto& video = info->firstVideoTrack) {
        rows << titledRow("finder.metadata.resolution", "Resolution", "media-size",
                    QString::number(static_cast<qint64>(std::abs(video->naturalWidth))) + times
                        + QString::number(static_cast<qint64>(std::abs(video->naturalHeight))));
        if (video->nominalFrameRate > 0)
            rows << titledRow("finder.metadata.frameRate", "Frame Rate", "media-fps",
                        QString::asprintf("%.2f fps", video->nominalFrameRate));
        if (video->estimatedDataRate > 0) {
            rows << titledRow("finder.metadata.bitrate", "Bitrate", "media-bitrate", bitrateText(video->estimatedDataRate));
            hasBitrate = true;
        }
    }
    if (const auto& audio = info->firstAudioTrack)
        if (audio->estimatedDataRate > 0 && !hasBitrate)
            rows << titledRow("finder.metadata.bitrate", "Bitrate", "media-bitrate", bitrateText(audio->estimatedDataRate));
    return rows;
}

FinderDrawerMetadataResult<FinderDrawerMetadataRows::Rows>
FinderDrawerMetadataRows::pdfRows(const QUrl& url, const FinderDrawerMetadataIsCancelled& isCancelled)
{
    if (isMetadataBuildCancelled(isCancelled))
        return std::unexpected(metadataBuildCancelledError());
    const std::optional<PdfDocumentInfo> info = PdfDocumentInfo::read(url.toLocalFile());
    if (!info)
        return Rows();
    Rows rows{titledRow("finder.metadata.pages", "Pages", "pdf-pages", QString::number(info->pageCount)),
              titledRow("finder.metadata.encrypted", "Encrypted", "pdf-encrypted", yesNo(info->isEncrypted))};
    if (info->firstPageMediaBox)
        rows << titledRow("finder.metadata.pageSize", "Page Size", "pdf-page-size",
                    QString::number(static_cast<qint64>(info->firstPageMediaBox->width())) + times
                        + QString::number(static_cast<qint64>(info->firstPageMediaBox->height())) + QStringLiteral(" pt"));
    if (info->title && !info->title->isEmpty())
        rows << titledRow("finder.metadata.title", "Title", "pdf-title", *info->title);
    if (info->author && !info->author->isEmpty())
        rows << titledRow("finder.metadata.author", "Author", "pdf-author", *info->author);
    return rows;
}

FinderDrawerMetadataRows::Rows FinderDrawerMetadataRows::spotlightRows(const QUrl& url, const platform::Spotlight* spotlight)
{
    if (!spotlight)
        return {};
    const std::optional<QVariantMap> item = spotlight->item(url.toLocalFile());
    if (!item)
        return {};
    struct Entry {
        const char* id;
        const char* key;
        const char* english;
        const QString& attribute;
    };
    const Entry entries[] = {
        {"office-title", "finder.metadata.title", "Title", platform::Spotlight::titleAttribute},
        {"office-authors", "finder.metadata.author", "Author", platform::Spotlight::authorsAttribute},
        {"office-pages", "finder.metadata.pages", "Pages", platform::Spotlight::numberOfPagesAttribute},
        {"office-words", "finder.metadata.words", "Words", platform::Spotlight::wordCountAttribute},
    };
    Rows rows;
    for (const Entry& entry : entries) {
        const auto found = item->constFind(entry.attribute);
        if (found == item->constEnd() || !found->isValid())
            continue;
        const QString value = variantText(*found);
        if (!value.isEmpty())
            rows << titledRow(entry.key, entry.english, entry.id, value);
    }
    return rows;
}

QString FinderDrawerMetadataRows::durationText(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QStringLiteral("--");
    const double rounded = std::round(seconds); // halves away from zero
    if (rounded >= 9.0e15)
        return QStringLiteral("--");
    const qint64 total = static_cast<qint64>(rounded);
    if (total < 3600)
        return QString::asprintf("%d:%02d", int(total / 60), int(total % 60));
    return QString::asprintf("%lld:%02d:%02d", static_cast<long long>(total / 3600), int(total % 3600 / 60), int(total % 60));
}

QString FinderDrawerMetadataRows::bitrateText(double bitsPerSecond)
{
    if (bitsPerSecond >= 1'000'000)
        return QString::asprintf("%.1f Mbps", bitsPerSecond / 1'000'000);
    return QString::asprintf("%.0f Kbps", bitsPerSecond / 1'000);
}

QString FinderDrawerMetadataRows::encodingText(FinderDrawerTextEncoding encoding)
{
    switch (encoding) {
    case FinderDrawerTextEncoding::utf8: return QStringLiteral("UTF-8");
    case FinderDrawerTextEncoding::utf16LittleEndian:
    case FinderDrawerTextEncoding::utf16BigEndian: return QStringLiteral("UTF-16");
    case FinderDrawerTextEncoding::ascii: return QStringLiteral("ASCII");
    case FinderDrawerTextEncoding::unknown: break;
    }
    return QuaymarkL10n::string(QStringLiteral("common.unknown"), QStringLiteral("Unknown"));
}

QString FinderDrawerMetadataRows::newlineText(QStringView text)
{
    if (text.contains(u"\r\n"))
        return QStringLiteral("CRLF");
    if (text.contains(u'\r'))
        return QStringLiteral("CR");
    return QStringLiteral("LF");
}

QString FinderDrawerMetadataRows::languageName(const QUrl& url)
{
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (extension == QLatin1String("swift"))
        return QStringLiteral("Swift");
    if (extension == QLatin1String("md") || extension == QLatin1String("markdown"))
        return QStringLiteral("Markdown");
    if (extension == QLatin1String("html") || extension == QLatin1String("htm"))
        return QStringLiteral("HTML");
    if (extension == QLatin1String("csv"))
        return QStringLiteral("CSV");
    if (extension == QLatin1String("json"))
        return QStringLiteral("JSON");
    if (extension == QLatin1String("xml"))
        return QStringLiteral("XML");
    return QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.text"), QStringLiteral("Text"));
}

QString FinderDrawerMetadataRows::dateText(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    if (QuaymarkLanguages::current() == QuaymarkLanguage::simplifiedChinese)
        return QLocale(QStringLiteral("zh_CN")).toString(local, QStringLiteral("yyyy\u5E74M\u6708d\u65E5 HH:mm"));
    return QLocale(QStringLiteral("en_US")).toString(local, QStringLiteral("MMM d, yyyy 'at' h:mm AP"));
}

} // namespace quaymark
