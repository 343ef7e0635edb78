#include "Services/Finder/FinderDrawerMetadataService.hpp"

#include "Foundation/Deadline.hpp"
#include "Foundation/IdleThreadRetirement.hpp"
#include "Foundation/Sleeper.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Files/ExtendedAttributes.hpp"
#include "Platform/Media/MediaInfoReader.hpp"
#include "Platform/System/Spotlight.hpp"
#include "Services/Finder/FinderDrawerPreviewText.hpp"
#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMimeDatabase>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace quaymark {

namespace {

const QStringList officeExtensions{"doc", "docx", "xls", "xlsx", "ppt", "pptx"};
const QStringList textExtensions{"txt", "md", "markdown", "csv",  "html", "htm", "swift", "json", "xml", "css",
                                 "js",  "ts", "py",       "rb",  "go",   "rs",  "java",  "c",    "cpp", "h"};
const QStringList archiveExtensions{"zip", "rar", "7z", "tar", "gz", "tgz"};

constexpr int workerCount = 4;

QString metadataFilePath(const QUrl& url)
{
    return QDir::cleanPath(url.toLocalFile());
}

std::optional<QDateTime> validDate(const QDateTime& date)
{
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

// The file's tag names; none when it carries no tag attribute.
std::optional<QStringList> fileTags(const QString& path)
{
    return platform::ExtendedAttributes::tagNames(path);
}

bool conformsToFamily(const QMimeType& type, QLatin1String family)
{
    if (type.name().startsWith(family))
        return true;
    for (const QString& ancestor : type.allAncestors())
        if (ancestor.startsWith(family))
            return true;
    return false;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

// A truncated prefix may end inside a UTF-8 sequence; those last bytes are left out.
QByteArray withoutCutSequence(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        int length = 1;
        if ((byte & 0xE0) == 0xC0)
            length = 2;
        else if ((byte & 0xF0) == 0xE0)
            length = 3;
        else if ((byte & 0xF8) == 0xF0)
            length = 4;
        return length > back ? bytes.left(size - back) : bytes;
    }
    return bytes;
}

bool decodesWithoutError(QStringConverter::Encoding encoding, const QByteArray& bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

} // namespace

// Least recently used entries go first; at most one entry per path.
struct FinderDrawerMetadataService::Cache {
    using Entry = std::pair<CacheKey, Snapshot>;

    mutable std::mutex mutex;
    std::list<Entry> entries; // most recently used first
    QHash<CacheKey, std::list<Entry>::iterator> index;
    QHash<QString, CacheKey> keyByPath;
    quint64 generation = 0;

    std::optional<Snapshot> find(const CacheKey& key)
    {
        const std::lock_guard lock(mutex);
        const auto found = index.constFind(key);
        if (found == index.constEnd())
            return std::nullopt;
        entries.splice(entries.begin(), entries, *found);
        return (*found)->second;
    }

    void store(const CacheKey& key, const Snapshot& snapshot)
    {
        const std::lock_guard lock(mutex);
        if (key.defaultApplicationsGeneration != generation)
            return; // built before the default applications changed
        if (const auto older = keyByPath.constFind(key.path); older != keyByPath.constEnd())
            remove(*older);
        entries.emplace_front(key, snapshot);
        index.insert(key, entries.begin());
        keyByPath.insert(key.path, key);
        while (entries.size() > static_cast<size_t>(cacheCapacity))
            remove(entries.back().first);
    }

    // By value: callers pass keys held by the entry or the path index, which this frees.
    void remove(CacheKey key)
    {
        const auto found = index.find(key);
        if (found == index.end())
            return;
        entries.erase(*found);
        index.erase(found);
        keyByPath.remove(key.path);
    }

    void clear()
    {
        const std::lock_guard lock(mutex);
        ++generation;
        entries.clear();
        index.clear();
        keyByPath.clear();
    }
};

size_t qHash(const FinderDrawerMetadataSnapshot& snapshot, size_t seed)
{
    seed = qHashMulti(seed, snapshot.id, snapshot.url, snapshot.name, snapshot.kind, snapshot.fileSize.value_or(-1),
                      snapshot.modifiedAt.value_or(QDateTime()), snapshot.source.value_or(QString()), snapshot.tagNames,
                      snapshot.defaultApplicationName.value_or(QString()), snapshot.canChangeDefaultApp, snapshot.isPartial);
    for (const FinderDrawerMetadataSection& section : snapshot.sections)
        seed = qHash(section, seed);
    return seed;
}

size_t qHash(const FinderDrawerMetadataService::CacheKey& key, size_t seed)
{
    return qHashMulti(seed, key.path, key.modifiedAt.value_or(QDateTime()), key.fileSize.value_or(-1), key.tagNames,
                      key.defaultApplicationsGeneration);
}

FinderDrawerMetadataService::Environment FinderDrawerMetadataService::systemEnvironment()
{
    Environment environment;
    environment.spotlight = std::make_shared<platform::XattrSpotlight>();
    environment.media = platform::FfprobeMediaInfoReader::ifInstalled();
    return environment;
}

FinderDrawerMetadataService::FinderDrawerMetadataService(Environment environment)
    : m_environment(std::move(environment)), m_cache(std::make_shared<Cache>()), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(workerCount);
    retireIdleThreads(*m_pool);
}

FinderDrawerMetadataService::~FinderDrawerMetadataService()
{
    m_pool->waitForDone();
}

std::atomic<int>& FinderDrawerMetadataService::abandonedReads()
{
    static std::atomic<int> count{0};
    return count;
}

bool FinderDrawerMetadataService::runWithTimeout(Duration timeout, const Environment& environment, std::function<void()> work)
{
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool abandoned = false;
    };
    if (abandonedReads().load() >= maximumAbandonedReads)
        return false;
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        work();
        const std::lock_guard lock(state->mutex);
        state->done = true;
        if (state->abandoned)
            abandonedReads().fetch_sub(1);
        state->finished.notify_all();
    }).detach();

    const Clock& clock = environment.clock ? *environment.clock : SystemClock::shared();
    const Deadline deadline(clock, timeout);
    std::unique_lock lock(state->mutex);
    while (!state->done) {
        const Duration left = deadline.remaining();
        if (left.count() <= 0) {
            // The thread goes on to its end; it counts as abandoned until then.
            state->abandoned = true;
            abandonedReads().fetch_add(1);
            return false;
        }
        if (environment.sleeper) {
            lock.unlock();
            environment.sleeper->sleep(std::min(left, Duration(10)));
            lock.lock();
        } else {
            state->finished.wait_for(lock, left);
        }
    }
    return true;
}

FinderDrawerMetadataSnapshot FinderDrawerMetadataService::baseSnapshot(const FinderDrawerPreviewItem& item) const
{
    return baseSnapshot(item.url, item.name, item.tagNames, m_environment.defaultApplications);
}

QCoro::Task<FinderDrawerMetadataResult<FinderDrawerMetadataSnapshot>>
FinderDrawerMetadataService::snapshot(QUrl url, FinderDrawerMetadataIsCancelled isCancelled)
{
    auto promise = std::make_shared<QPromise<FinderDrawerMetadataResult<Snapshot>>>();
    QFuture<FinderDrawerMetadataResult<Snapshot>> future = promise->future();
    promise->start();
    // The job holds what it needs by value: it may outlast the caller's interest.
    m_pool->start([promise, url, isCancelled, environment = m_environment, cache = m_cache] {
        FinderDrawerMetadataResult<Snapshot> result = [&]() -> FinderDrawerMetadataResult<Snapshot> {
            CacheKey key = cacheKey(url);
            {
                const std::lock_guard lock(cache->mutex);
                key.defaultApplicationsGeneration = cache->generation;
            }
            if (std::optional<Snapshot> hit = cache->find(key))
                return *hit;
            FinderDrawerMetadataResult<Snapshot> built = fullSnapshot(url, environment, isCancelled);
            if (built)
                cache->store(key, *built);
            return built;
        }();
        promise->addResult(std::move(result));
        promise->finish();
    });
    // Awaited into a local: GCC 12 destroys coroutine parameters twice after "co_return co_await".
    auto result = co_await future;
    co_return result;
}

void FinderDrawerMetadataService::defaultApplicationsChanged()
{
    m_cache->clear();
}

void FinderDrawerMetadataService::setDefaultApplications(DefaultApplications defaultApplications)
{
    m_environment.defaultApplications = std::move(defaultApplications);
    m_cache->clear();
}

qsizetype FinderDrawerMetadataService::cachedSnapshotCount() const
{
    const std::lock_guard lock(m_cache->mutex);
    return static_cast<qsizetype>(m_cache->entries.size());
}

FinderDrawerMetadataSnapshot FinderDrawerMetadataService::baseSnapshot(const QUrl& url, const std::optional<QString>& fallbackName,
                                                                       const QStringList& fallbackTags,
                                                                       const DefaultApplications& defaultApplications)
{
    const QString path = metadataFilePath(url);
    const QFileInfo info(path);
    const bool exists = info.exists();
    const bool isDirectory = exists && info.isDir();

    Snapshot snapshot;
    snapshot.id = path;
    snapshot.url = url;
    snapshot.name = fallbackName ? *fallbackName : info.fileName();
    if (snapshot.name.isEmpty())
        snapshot.name = url.fileName(QUrl::FullyDecoded).isEmpty() ? info.fileName() : url.fileName(QUrl::FullyDecoded);

    snapshot.kind = FinderDrawerPreviewText::kindText(path, isDirectory, exists);
    if (exists && !isDirectory)
        snapshot.fileSize = info.size();
    if (exists) {
        snapshot.createdAt = validDate(info.birthTime());
        snapshot.modifiedAt = validDate(info.lastModified());
        snapshot.lastOpenedAt = validDate(info.lastRead());
    }
    const std::optional<QStringList> tags = exists ? fileTags(path) : std::nullopt;
    snapshot.tagNames = cleanFinderTagNames(tags ? *tags : fallbackTags);
    snapshot.canChangeDefaultApp = defaultApplications.canChangeDefaultApp && defaultApplications.canChangeDefaultApp(url);
    snapshot.sections = FinderDrawerMetadataRows::sections(snapshot.kind, snapshot.fileSize, snapshot.createdAt,
                                                           snapshot.modifiedAt, snapshot.lastOpenedAt, std::nullopt,
                                                           snapshot.tagNames, std::nullopt, {},
                                                           QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    snapshot.isPartial = true;
    return snapshot;
}

FinderDrawerMetadataResult<FinderDrawerMetadataSnapshot>
FinderDrawerMetadataService::fullSnapshot(const QUrl& url, const Environment& environment,
                                          const FinderDrawerMetadataIsCancelled& isCancelled)
{
    if (isMetadataBuildCancelled(isCancelled))
        return std::unexpected(metadataBuildCancelledError());
    Snapshot snapshot = baseSnapshot(url, std::nullopt, {}, environment.defaultApplications);
    FinderDrawerMetadataResult<Rows> rows = detailRows(url, environment, isCancelled);
    if (!rows)
        return std::unexpected(rows.error());
    if (isMetadataBuildCancelled(isCancelled))
        return std::unexpected(metadataBuildCancelledError());
    if (environment.defaultApplications.defaultApplicationName)
        snapshot.defaultApplicationName = environment.defaultApplications.defaultApplicationName(url);
    snapshot.source = spotlightSource(url, environment)
                          .value_or(QuaymarkDesktopWords::text(QStringLiteral("finder.metadata.createdOnMac"), QStringLiteral("Created on This Mac"),
                                                               QStringLiteral("Created on This Computer")));
    snapshot.sections = FinderDrawerMetadataRows::sections(snapshot.kind, snapshot.fileSize, snapshot.createdAt,
                                                           snapshot.modifiedAt, snapshot.lastOpenedAt, snapshot.source,
                                                           snapshot.tagNames, snapshot.defaultApplicationName, *rows,
                                                           QUrl::fromLocalFile(QFileInfo(snapshot.id).absolutePath()));
    snapshot.isPartial = false;
    return snapshot;
}

FinderDrawerMetadataService::CacheKey FinderDrawerMetadataService::cacheKey(const QUrl& url)
{
    CacheKey key;
    key.path = metadataFilePath(url);
    const QFileInfo info(key.path);
    if (info.exists()) {
        key.modifiedAt = validDate(info.lastModified());
        if (!info.isDir())
            key.fileSize = info.size();
        key.tagNames = cleanFinderTagNames(fileTags(key.path).value_or(QStringList()));
    }
    return key;
}

QMimeType FinderDrawerMetadataService::contentType(const QUrl& url)
{
    const QString path = metadataFilePath(url);
    const QMimeDatabase database;
    if (QFileInfo::exists(path))
        return database.mimeTypeForFile(path);
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

FinderDrawerMetadataResult<FinderDrawerMetadataService::Rows>
FinderDrawerMetadataService::detailRows(const QUrl& url, const Environment& environment,
                                        const FinderDrawerMetadataIsCancelled& isCancelled)
{
    const QMimeType type = contentType(url);
    const bool known = type.isValid() && !type.isDefault();
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (QFileInfo(metadataFilePath(url)).isDir())
        return Rows(); // a folder is no document, whatever its name ends in
    if (known && conformsToFamily(type, QLatin1String("image/")))
        return FinderDrawerMetadataRows::imageRows(url, isCancelled);
    if (known && (conformsToFamily(type, QLatin1String("video/")) || conformsToFamily(type, QLatin1String("audio/"))))
        return FinderDrawerMetadataRows::mediaRows(url, environment.media.get(), isCancelled);
    if ((known && type.inherits(QStringLiteral("application/pdf"))) || extension == QLatin1String("pdf"))
        return FinderDrawerMetadataRows::pdfRows(url, isCancelled);
    if (officeExtensions.contains(extension))
        return officeRows(url, environment);
    if ((known && (type.inherits(QStringLiteral("text/plain")) || type.name().startsWith(QLatin1String("text/"))))
        || textExtensions.contains(extension))
        return textRows(url, isCancelled);
    if (archiveExtensions.contains(extension))
        return Rows{{QStringLiteral("archive"), QuaymarkL10n::string(QStringLiteral("finder.metadata.archive"), QStringLiteral("Archive")),
                     QuaymarkL10n::string(QStringLiteral("finder.metadata.archive.contents"),
                                          QStringLiteral("Archive contents aren't scanned in v1"))}};
    return Rows();
}

FinderDrawerMetadataResult<FinderDrawerMetadataService::Rows>
FinderDrawerMetadataService::textRows(const QUrl& url, const FinderDrawerMetadataIsCancelled& isCancelled)
{
    if (isMetadataBuildCancelled(isCancelled))
        return std::unexpected(metadataBuildCancelledError());
    const FinderDrawerMetadataResult<Prefix> prefix = prefixData(metadataFilePath(url), textPrefixLimit);
    if (!prefix)
        return std::unexpected(prefix.error());
    const FinderDrawerTextEncoding encoding = detectedEncoding(prefix->bytes, prefix->isTruncated);
    const QString text = decodedText(prefix->bytes, encoding, prefix->isTruncated);
    const auto textRow = [](const char* key, const char* english, const char* id, const QString& value) {
        return Row{QString::fromLatin1(id), QuaymarkL10n::string(QString::fromLatin1(key), QString::fromLatin1(english)), value};
    };
    return Rows{textRow("finder.metadata.encoding", "Encoding", "text-encoding", FinderDrawerMetadataRows::encodingText(encoding)),
                textRow("finder.metadata.lines", "Lines", "text-lines", QString::number(lineCount(text))),
                textRow("finder.metadata.words", "Words", "text-words", QString::number(wordCount(text))),
                textRow("finder.metadata.lineEndings", "Line Endings", "text-newline", FinderDrawerMetadataRows::newlineText(text)),
                textRow("finder.metadata.language", "Language", "text-language", FinderDrawerMetadataRows::languageName(url))};
}

FinderDrawerMetadataResult<FinderDrawerMetadataService::Prefix> FinderDrawerMetadataService::prefixData(const QString& path,
                                                                                                      qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(FinderDrawerMetadataError{FinderDrawerMetadataErrorKind::unreadable, file.errorString()});
    Prefix prefix;
    // One byte more than the limit tells whether the file goes on.
    prefix.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(FinderDrawerMetadataError{FinderDrawerMetadataErrorKind::unreadable, file.errorString()});
    if (prefix.bytes.size() > maxBytes) {
        prefix.bytes.truncate(maxBytes);
        prefix.isTruncated = true;
    }
    return prefix;
}

FinderDrawerTextEncoding FinderDrawerMetadataService::detectedEncoding(const QByteArray& bytes, bool isTruncated)
{
    if (bytes.startsWith("\xFF\xFE"))
        return FinderDrawerTextEncoding::utf16LittleEndian;
    if (bytes.startsWith("\xFE\xFF"))
        return FinderDrawerTextEncoding::utf16BigEndian;
    const bool isUtf8 = decodesWithoutError(QStringConverter::Utf8, isTruncated ? withoutCutSequence(bytes) : bytes);
    // Zero bytes are valid UTF-8 but hardly ever in a text: they may be the halves of UTF-16.
    if (isUtf8 && !bytes.contains('\0'))
        return FinderDrawerTextEncoding::utf8;

    // Without a byte-order mark, UTF-16 shows itself by the zero half of most Latin characters.
    const qsizetype pairs = bytes.size() / 2;
    if (pairs > 0) {
        qsizetype zeroEven = 0;
        qsizetype zeroOdd = 0;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            zeroEven += bytes.at(i) == '\0';
            zeroOdd += bytes.at(i + 1) == '\0';
        }
        const QByteArray whole = bytes.left(pairs * 2);
        if (zeroOdd * 10 >= pairs * 3 && zeroEven * 20 < pairs && decodesWithoutError(QStringConverter::Utf16LE, whole))
            return FinderDrawerTextEncoding::utf16LittleEndian;
        if (zeroEven * 10 >= pairs * 3 && zeroOdd * 20 < pairs && decodesWithoutError(QStringConverter::Utf16BE, whole))
            return FinderDrawerTextEncoding::utf16BigEndian;
    }
    return isUtf8 ? FinderDrawerTextEncoding::utf8 : FinderDrawerTextEncoding::unknown;
}

QString FinderDrawerMetadataService::decodedText(const QByteArray& bytes, FinderDrawerTextEncoding encoding, bool isTruncated)
{
    switch (encoding) {
    case FinderDrawerTextEncoding::utf8:
    case FinderDrawerTextEncoding::ascii: {
        QStringDecoder decoder(QStringConverter::Utf8);
        return decoder.decode(isTruncated ? withoutCutSequence(bytes) : bytes);
    }
    case FinderDrawerTextEncoding::utf16LittleEndian:
    case FinderDrawerTextEncoding::utf16BigEndian: {
        const bool little = encoding == FinderDrawerTextEncoding::utf16LittleEndian;
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        QByteArray body = bytes.left(bytes.size() / 2 * 2);
        if (body.startsWith(little ? "\xFF\xFE" : "\xFE\xFF"))
            body.remove(0, 2);
        return decoder.decode(body);
    }
    case FinderDrawerTextEncoding::unknown: break;
    }
    // An unknown single-byte encoding still shows its line breaks and spaces.
    return QString::fromLatin1(bytes);
}

qsizetype FinderDrawerMetadataService::lineCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        if (isLineBreak(c))
            ++breaks;
    }
    return isLineBreak(text.back()) ? breaks : breaks + 1;
}

qsizetype FinderDrawerMetadataService::wordCount(QStringView text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool separator = c.isSpace() || isLineBreak(c);
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
    }
    return words;
}

std::optional<QString> FinderDrawerMetadataService::spotlightSource(const QUrl& url, const Environment& environment)
{
    if (!environment.spotlight)
        return std::nullopt;
    return withTimeout<QString>(spotlightTimeout, environment,
                                [spotlight = environment.spotlight, path = metadataFilePath(url)]() -> std::optional<QString> {
                                    const std::optional<QVariantMap> item = spotlight->item(path);
                                    if (!item)
                                        return std::nullopt;
                                    const QVariant whereFroms = item->value(platform::Spotlight::whereFromsAttribute);
                                    if (whereFroms.typeId() == QMetaType::QString) {
                                        const QString single = whereFroms.toString();
                                        return single.isEmpty() ? std::nullopt : std::optional<QString>(single);
                                    }
                                    if (whereFroms.canConvert<QStringList>() && whereFroms.isValid()) {
                                        const QStringList list = whereFroms.toStringList();
                                        if (!list.isEmpty() && !list.first().isEmpty())
                                            return list.first();
                                    }
                                    return std::nullopt;
                                });
}

FinderDrawerMetadataService::Rows FinderDrawerMetadataService::officeRows(const QUrl& url, const Environment& environment)
{
    if (!environment.spotlight)
        return {};
    return withTimeout<Rows>(spotlightTimeout, environment,
                             [spotlight = environment.spotlight, url]() -> std::optional<Rows> {
                                 return FinderDrawerMetadataRows::spotlightRows(url, spotlight.get());
                             })
        .value_or(Rows());
}

QStringList FinderDrawerMetadataService::cleanFinderTagNames(const QStringList& tags)
{
    return FinderDrawerSystemTags::currentNames(tags);
}

FinderDrawerMetadataSnapshot FinderDrawerMetadataSnapshot::copy(std::optional<QString> defaultApplicationName,
                                                                QList<FinderDrawerMetadataSection> sections) const
{
    FinderDrawerMetadataSnapshot copied = *this;
    copied.defaultApplicationName = std::move(defaultApplicationName);
    copied.sections = std::move(sections);
    return copied;
}

FinderDrawerMetadataSnapshot FinderDrawerMetadataSnapshot::updatingDefaultApplicationName(const QString& name) const
{
    const FinderDrawerMetadataRow row{QStringLiteral("default-app"),
                                      QuaymarkL10n::string(QStringLiteral("finder.metadata.defaultApp"), QStringLiteral("Default App")),
                                      name};
    QList<FinderDrawerMetadataSection> updated = sections;
    const auto basic = std::find_if(updated.begin(), updated.end(), [](const auto& section) { return section.id == QLatin1String("basic"); });
    if (basic == updated.end()) {
        updated.prepend({QStringLiteral("basic"), QuaymarkL10n::string(QStringLiteral("finder.metadata.basic"), QStringLiteral("Basic")), {row}});
        return copy(name, updated);
    }
    QList<FinderDrawerMetadataRow>& rows = basic->rows;
    rows.removeIf([](const FinderDrawerMetadataRow& existing) { return existing.id == QLatin1String("default-app"); });
    const auto indexOf = [&rows](const char* id) -> qsizetype {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows.at(i).id == QLatin1String(id))
                return i;
        return -1;
    };
    qsizetype after = indexOf("size");
    if (after < 0)
        after = indexOf("kind");
    rows.insert(after + 1, row);
    return copy(name, updated);
}

} // namespace quaymark
