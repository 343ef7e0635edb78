#include "Freedesktop/Files/FreedesktopThumbnails.hpp"

#include "Freedesktop/Files/PngTextChunks.hpp"
#include "Foundation/NativePath.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLibrary>
#include <QMimeDatabase>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace quaymark::platform {

namespace {

constexpr int kNormalEdge = 128;
constexpr int kLargeEdge = 256;
constexpr int kExtraLargeEdge = 512;
constexpr auto kFailFolder = "fail";
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner;
// A PDF page is rendered no larger than this many points per inch.
constexpr double kMaximumPdfDpi = 300;

QByteArray readBounded(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > FreedesktopThumbnails::kMaximumStoredBytes)
        return {};
    return file.readAll();
}

// Makes each missing folder from the cache root down to `folder` private as it is created.
bool ensurePrivateFolder(const QString& root, const QString& folder)
{
    QString path = root;
    const QStringList below = QDir(root).relativeFilePath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype level = -1; level < below.size(); ++level) {
        if (level >= 0)
            path += QLatin1Char('/') + below[level];
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkpath(path) || !QFile::setPermissions(path, kPrivateFolder))
            return false;
    }
    return true;
}

QSize fittingSize(QSize source, int edge)
{
    if (source.width() <= edge && source.height() <= edge)
        return source;
    return source.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

enum class DecodeOutcome { unsupported, failed, made };

struct Decoded {
    DecodeOutcome outcome = DecodeOutcome::unsupported;
    QImage image;
};

Decoded decodeImage(QIODevice* source, int edge)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > FreedesktopThumbnails::kMaximumSourcePixels)
        return {DecodeOutcome::failed, {}};
    reader.setScaledSize(fittingSize(size, edge));
    QImage image = reader.read();
    if (image.isNull())
        return {DecodeOutcome::failed, {}};
    return {DecodeOutcome::made, std::move(image)};
}

using PdfFirstPage = bool (*)(QIODevice* source, int edge, double maximumDpi, QImage* image);

// The PDF module's drawing function, loaded the first time a PDF is drawn (poppler stays out of
// the program until then); none when the build has no such module or it does not load.
PdfFirstPage pdfFirstPage()
{
    static const PdfFirstPage function = []() -> PdfFirstPage {
        const QString folder = QCoreApplication::applicationDirPath();
        if (folder.isEmpty())
            return nullptr;
        // A build folder keeps it in lib/, an installed program in lib/quaymark/.
        for (const char* relative : {"/../lib/libQuaymarkPdfPages.so", "/../lib/quaymark/libQuaymarkPdfPages.so"}) {
            const QString path = QDir::cleanPath(folder + QLatin1String(relative));
            if (!QFileInfo(path).isFile())
                continue;
            QLibrary module(path);
            if (const auto found = reinterpret_cast<PdfFirstPage>(module.resolve("QuaymarkPdfFirstPage")))
                return found; // the module stays loaded: QLibrary unloads only when asked
        }
        return nullptr;
    }();
    return function;
}

Decoded decodePdf(QIODevice* source, int edge)
{
    const PdfFirstPage draw = pdfFirstPage();
    if (!draw)
        return {};
    QImage image;
    if (!draw(source, edge, kMaximumPdfDpi, &image) || image.isNull())
        return {DecodeOutcome::failed, {}};
    return {DecodeOutcome::made, std::move(image)};
}

} // namespace

FreedesktopThumbnails::FreedesktopThumbnails(QString root, QString programName)
    : m_root(root.isEmpty() ? defaultRoot() : std::move(root)), m_programName(std::move(programName))
{
}

QString FreedesktopThumbnails::defaultRoot()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/thumbnails");
}

FreedesktopThumbnails::Flavour FreedesktopThumbnails::flavourFor(QSize pixelSize)
{
    const int edge = std::max(pixelSize.width(), pixelSize.height());
    if (edge <= kNormalEdge)
        return {QStringLiteral("normal"), kNormalEdge};
    if (edge <= kLargeEdge)
        return {QStringLiteral("large"), kLargeEdge};
    return {QStringLiteral("x-large"), kExtraLargeEdge};
}

QByteArray FreedesktopThumbnails::uriOf(const QString& absolutePath)
{
    return NativePath::externalFileUrl(QUrl::fromLocalFile(absolutePath)).toEncoded();
}

QString FreedesktopThumbnails::fileNameOf(const QByteArray& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + QStringLiteral(".png");
}

bool FreedesktopThumbnails::describes(QByteArrayView png, const QByteArray& uri, qint64 modifiedSeconds)
{
    const auto texts = PngTextChunks::read(png);
    if (!texts)
        return false;
    bool mtimeRead = false;
    const qint64 mtime = texts->value(QStringLiteral("Thumb::MTime")).toLongLong(&mtimeRead);
    return mtimeRead && mtime == modifiedSeconds && texts->value(QStringLiteral("Thumb::URI")) == QString::fromUtf8(uri);
}

bool FreedesktopThumbnails::readsPdf()
{
    return pdfFirstPage() != nullptr;
}

std::optional<QImage> FreedesktopThumbnails::stored(const QString& file, const QByteArray& uri, qint64 modifiedSeconds) const
{
    const QByteArray png = readBounded(file);
    if (png.isEmpty() || !describes(png, uri, modifiedSeconds))
        return std::nullopt;
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        return std::nullopt;
    return image;
}

bool FreedesktopThumbnails::hasFailEntry(const QString& fileName, const QByteArray& uri, qint64 modifiedSeconds) const
{
    const QDir fail(m_root + QLatin1Char('/') + QLatin1String(kFailFolder));
    for (const QString& program : fail.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray png = readBounded(fail.filePath(program + QLatin1Char('/') + fileName));
        if (!png.isEmpty() && describes(png, uri, modifiedSeconds))
            return true;
    }
    return false;
}

void FreedesktopThumbnails::store(const QString& folder, const QString& fileName, QImage image) const
{
    if (!ensurePrivateFolder(m_root, folder))
        return;
    QTemporaryFile file(folder + QLatin1Char('/') + fileName + QStringLiteral(".XXXXXX"));
    if (!file.open() || !image.save(&file, "PNG") || !file.flush())
        return;
    file.setPermissions(kPrivateFile);
    const QString target = folder + QLatin1Char('/') + fileName;
    // rename(2) replaces a stale entry in one step; readers see the old file or the new one.
    if (std::rename(NativePath::toNative(file.fileName()).constData(), NativePath::toNative(target).constData()) == 0)
        file.setAutoRemove(false);
}

std::optional<QImage> FreedesktopThumbnails::thumbnail(const QString& path, QSize pixelSize)
{
    if (pixelSize.isEmpty())
        return std::nullopt;
    // The file is opened by its bytes, and read from what was opened.
    const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QFile source;
    struct stat status {};
    if (!NativePath::openForReading(source, absolute) || ::fstat(source.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const QByteArray uri = uriOf(absolute);
    const QString fileName = fileNameOf(uri);
    const qint64 modified = qint64(status.st_mtim.tv_sec);
    const Flavour flavour = flavourFor(pixelSize);
    const QString folder = m_root + QLatin1Char('/') + flavour.folder;
    const auto fitted = [pixelSize](QImage image) -> std::optional<QImage> {
        if (image.width() > pixelSize.width() || image.height() > pixelSize.height())
            image = image.scaled(pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    };

    // A stored picture of this size or a larger one (another program may have made that).
    for (const int edge : {kNormalEdge, kLargeEdge, kExtraLargeEdge}) {
        if (edge < flavour.edge)
            continue;
        const QString sized = m_root + QLatin1Char('/') + flavourFor(QSize(edge, edge)).folder;
        if (auto image = stored(sized + QLatin1Char('/') + fileName, uri, modified))
            return fitted(std::move(*image));
    }
    if (hasFailEntry(fileName, uri, modified))
        return std::nullopt;

    const QMimeDatabase mimeTypes;
    const QMimeType mime = mimeTypes.mimeTypeForFileNameAndData(absolute.section(QLatin1Char('/'), -1), &source);
    if (!source.seek(0))
        return std::nullopt;
    Decoded decoded = mime.inherits(QStringLiteral("application/pdf")) ? decodePdf(&source, flavour.edge)
                                                                       : decodeImage(&source, flavour.edge);
    if (decoded.outcome == DecodeOutcome::unsupported)
        return std::nullopt;
    QImage entry = decoded.outcome == DecodeOutcome::made ? decoded.image : QImage(1, 1, QImage::Format_ARGB32);
    if (decoded.outcome == DecodeOutcome::failed)
        entry.fill(Qt::transparent);
    entry.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    entry.setText(QStringLiteral("Thumb::MTime"), QString::number(modified));
    entry.setText(QStringLiteral("Thumb::Size"), QString::number(qint64(status.st_size)));
    entry.setText(QStringLiteral("Thumb::Mime"), mime.name());
    entry.setText(QStringLiteral("Software"), m_programName);
    if (decoded.outcome == DecodeOutcome::failed) {
        store(m_root + QLatin1Char('/') + QLatin1String(kFailFolder) + QLatin1Char('/') + m_programName, fileName, entry);
        return std::nullopt;
    }
    store(folder, fileName, entry);
    return fitted(std::move(decoded.image));
}

} // namespace quaymark::platform
