#include "Services/Finder/Operations/FinderDrawerFileCreationService.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

namespace file_creation_detail {

constexpr mode_t kFilePermissions = 0644;

FileOperationError systemError(const QString& operation, const QString& path, int code)
{
    return FileOperationError{operation, path, code, QString::fromLocal8Bit(std::strerror(code))};
}

std::unexpected<FinderDrawerFileCreationError> failure(FileOperationError error)
{
    return std::unexpected(FinderDrawerFileCreationError{FinderDrawerFileCreationError::Kind::fileSystem, {}, std::move(error)});
}

// Something (a file, a folder, a link even when it dangles) is at the path.
bool occupied(const QString& path)
{
    struct stat info {};
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0;
}

// Closes and, unless released, removes a temporary file on every path out.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        closeDescriptor();
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    std::expected<void, FileOperationError> open(const QString& folder)
    {
        QByteArray pattern = NativePath::toNative(QDir(folder).filePath(QStringLiteral(".quaymark-new-XXXXXX")));
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0)
            return std::unexpected(systemError(QStringLiteral("Creating file"), folder, errno));
        m_path = pattern;
        return {};
    }
    std::expected<void, FileOperationError> fill(const QByteArray& bytes)
    {
        const QString path = NativePath::fromNative(m_path);
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t step = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0)
                return std::unexpected(systemError(QStringLiteral("Writing file"), path, errno));
            written += step;
        }
        if (::fchmod(m_fd, kFilePermissions) != 0)
            return std::unexpected(systemError(QStringLiteral("Setting permissions"), path, errno));
        if (::fsync(m_fd) != 0)
            return std::unexpected(systemError(QStringLiteral("Writing file"), path, errno));
        closeDescriptor();
        return {};
    }
    const QByteArray& path() const { return m_path; }
    // The file now lives under another name.
    void release() { m_path.clear(); }

private:
    void closeDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    QByteArray m_path;
};

// Writes the bytes straight into a new file that must not exist yet: for file systems that cannot
// move without replacing.
std::expected<bool, FileOperationError> createExclusively(const QString& target, const QByteArray& bytes)
{
    const QByteArray name = NativePath::toNative(target);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFilePermissions);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        return std::unexpected(systemError(QStringLiteral("Creating file"), target, errno));
    }
    qsizetype written = 0;
    int error = 0;
    while (written < bytes.size() && error == 0) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno != EINTR)
            error = errno;
        else if (step > 0)
            written += step;
    }
    if (error == 0 && ::fchmod(fd, kFilePermissions) != 0)
        error = errno;
    ::close(fd);
    if (error != 0)
        return std::unexpected(systemError(QStringLiteral("Writing file"), target, error));
    return true;
}

// Gives the prepared file the name unless something is there: true when it took the name, false
// when the name was taken.
std::expected<bool, FileOperationError> placeFile(TemporaryFile& prepared, const QString& target, const QByteArray& bytes)
{
    const QByteArray name = NativePath::toNative(target);
    if (::renameat2(AT_FDCWD, prepared.path().constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) {
        prepared.release();
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
        return createExclusively(target, bytes);
    return std::unexpected(systemError(QStringLiteral("Creating file"), target, errno));
}

std::expected<bool, FileOperationError> placeFolder(const QString& target)
{
    if (::mkdir(NativePath::toNative(target).constData(), 0777) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return std::unexpected(systemError(QStringLiteral("Creating folder"), target, errno));
}

QFuture<std::expected<QUrl, FinderDrawerFileCreationError>> startCreation(SerialQueue& queue,
                                                                       FinderDrawerFileCreationService service,
                                                                       FinderDrawerFileTemplate fileTemplate, QUrl folder)
{
    return queue.submit([service = std::move(service), fileTemplate = std::move(fileTemplate), folder = std::move(folder)] {
        return service.create(fileTemplate, folder);
    });
}

} // namespace file_creation_detail

QString FinderDrawerFileCreationError::description() const
{
    switch (kind) {
    case Kind::missingTemplate:
        return QuaymarkL10n::format(QStringLiteral("finder.template.missing"), QStringLiteral("Built-in template not found: %@"),
                                    resourceName);
    case Kind::invalidTemplateData:
        return QuaymarkL10n::format(QStringLiteral("finder.template.invalid"),
                                    QStringLiteral("Built-in template is corrupted: %@"), resourceName);
    case Kind::fileSystem:
        return fileError.description();
    }
    return {};
}

FinderDrawerFileCreationService::FinderDrawerFileCreationService(QString resourceDirectory, QString developmentDirectory)
    : m_resourceDirectory(resourceDirectory.isEmpty() ? ResourceLocator::resourceDirectory() : std::move(resourceDirectory))
    , m_developmentDirectory(std::move(developmentDirectory))
{
}

FinderDrawerFileCreationService FinderDrawerFileCreationService::standard()
{
    return FinderDrawerFileCreationService({}, ResourceLocator::sourceResourceDirectory());
}

QString FinderDrawerFileCreationService::fileName(const QString& baseName, const std::optional<QString>& fileExtension)
{
    if (fileExtension && !fileExtension->isEmpty())
        return baseName + QLatin1Char('.') + *fileExtension;
    return baseName;
}

QString FinderDrawerFileCreationService::numberedFileName(const QString& baseName, const std::optional<QString>& fileExtension,
                                                          int number)
{
    if (number <= 1)
        return fileName(baseName, fileExtension);
    return fileName(baseName + QLatin1Char(' ') + QString::number(number), fileExtension);
}

std::optional<QByteArray> FinderDrawerFileCreationService::decodeTemplateText(const QString& text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            compact.append(c);
    }
    // Anything outside Latin-1 turns into '?', which base64 rejects as well.
    const auto decoded = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

QString FinderDrawerFileCreationService::templatePath(const QString& resourceName) const
{
    const QString file = resourceName + QStringLiteral(".base64");
    QStringList candidates;
    if (!m_resourceDirectory.isEmpty()) {
        candidates.append(QDir(m_resourceDirectory).filePath(QStringLiteral("FileTemplates/") + file));
        candidates.append(QDir(m_resourceDirectory).filePath(file));
    }
    if (!m_developmentDirectory.isEmpty())
        candidates.append(QDir(m_developmentDirectory).filePath(QStringLiteral("FileTemplates/") + file));
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

std::expected<QByteArray, FinderDrawerFileCreationError> FinderDrawerFileCreationService::templateBytes(const QString& resourceName) const
{
    using Kind = FinderDrawerFileCreationError::Kind;
    // A name is one plain file name, never a path out of the template folder.
    const bool plain = !resourceName.isEmpty() && !resourceName.contains(QLatin1Char('/')) && resourceName != QStringLiteral(".")
        && resourceName != QStringLiteral("..");
    const QString path = plain ? templatePath(resourceName) : QString();
    if (path.isEmpty())
        return std::unexpected(FinderDrawerFileCreationError{Kind::missingTemplate, resourceName, {}});
    const auto text = QuaymarkAtomicFile::read(path, maximumTemplateBytes);
    if (!text)
        return file_creation_detail::failure(text.error());
    const auto bytes = decodeTemplateText(QString::fromUtf8(*text));
    if (!bytes)
        return std::unexpected(FinderDrawerFileCreationError{Kind::invalidTemplateData, resourceName, {}});
    return *bytes;
}

std::expected<QUrl, FinderDrawerFileCreationError> FinderDrawerFileCreationService::create(const FinderDrawerFileTemplate& fileTemplate,
                                                                                          const QUrl& folder) const
{
    namespace fc = file_creation_detail;
    using Kind = FinderDrawerFileTemplate::Source::Kind;
    if (!folder.isLocalFile())
        return fc::failure(fc::systemError(QStringLiteral("Creating file"), folder.toString(), EINVAL));
    const QString directory = folder.toLocalFile();
    const bool isFolder = fileTemplate.source.kind == Kind::folder;

    // The content first: a broken template leaves nothing behind.
    QByteArray bytes;
    if (fileTemplate.source.kind == Kind::text) {
        bytes = fileTemplate.source.payload.toUtf8();
    } else if (fileTemplate.source.kind == Kind::bundledBase64Resource) {
        auto decoded = templateBytes(fileTemplate.source.payload);
        if (!decoded)
            return std::unexpected(decoded.error());
        bytes = std::move(*decoded);
    }

    fc::TemporaryFile prepared;
    if (!isFolder) {
        if (auto opened = prepared.open(directory); !opened)
            return fc::failure(opened.error());
        if (auto filled = prepared.fill(bytes); !filled)
            return fc::failure(filled.error());
    }

    const auto place = [&](const QString& target) {
        if (beforePlacing)
            beforePlacing(target);
        return isFolder ? fc::placeFolder(target) : fc::placeFile(prepared, target, bytes);
    };
    for (int number = 1; number <= highestNumberedName; ++number) {
        const QString target = QDir(directory).filePath(numberedFileName(fileTemplate.defaultBaseName, fileTemplate.fileExtension, number));
        if (fc::occupied(target))
            continue;
        const auto placed = place(target);
        if (!placed)
            return fc::failure(placed.error());
        if (*placed)
            return QUrl::fromLocalFile(target);
    }
    // Every numbered name is taken: a name nobody can have guessed, still never replacing.
    const QString unique = fileTemplate.defaultBaseName + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString target = QDir(directory).filePath(fileName(unique, fileTemplate.fileExtension));
    const auto placed = place(target);
    if (!placed)
        return fc::failure(placed.error());
    if (!*placed)
        return fc::failure(fc::systemError(QStringLiteral("Creating file"), target, EEXIST));
    return QUrl::fromLocalFile(target);
}

QCoro::Task<std::expected<QUrl, FinderDrawerFileCreationError>>
FinderDrawerFileCreationService::createInBackground(FinderDrawerFileTemplate fileTemplate, QUrl folder) const
{
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("com.quaymark.fileCreation"));
    auto result = co_await file_creation_detail::startCreation(*queue, *this, std::move(fileTemplate), std::move(folder));
    co_return result;
}

} // namespace quaymark
