#include "Services/Finder/FinderDrawerDefaultAppService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Services/Browsers/BrowserDefaultAppService.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMimeDatabase>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quaymark {

namespace default_app_detail {

using Type = FinderDrawerDefaultAppType;
using Icon = FinderDrawerDefaultAppTypeIcon;

const QString octetStream = QStringLiteral("application/octet-stream");

Type localized(const char* id, QString title, Icon icon, QStringList extensions, const char* uti)
{
    return {QString::fromUtf8(id), std::move(title), std::move(icon), std::move(extensions),
            uti ? std::optional(QString::fromUtf8(uti)) : std::nullopt};
}

Type literal(const char* id, const char* title, Icon icon, QStringList extensions, const char* uti)
{
    return {QString::fromUtf8(id), QString::fromUtf8(title), std::move(icon), std::move(extensions),
            uti ? std::optional(QString::fromUtf8(uti)) : std::nullopt};
}

Icon brand(const char* slug)
{
    return Icon::brand(QString::fromUtf8(slug));
}

Icon symbol(const char* name)
{
    return Icon::symbol(QString::fromUtf8(name));
}

QStringList exts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* e : list)
        out.append(QString::fromUtf8(e));
    return out;
}

QList<FinderDrawerDefaultAppGroup> buildGroups()
{
    const auto group = [](const char* id, QString title, QList<Type> types) {
        return FinderDrawerDefaultAppGroup{QString::fromUtf8(id), std::move(title), std::move(types)};
    };
    return {
        group("common", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.group.common"), QStringLiteral("Common")),
              {localized("text", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.text"), QStringLiteral("Text")), symbol("doc.text"), exts({"txt", "text", "rtf", "log"}),
                         "public.plain-text"),
               localized("image", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.image"), QStringLiteral("Images")), symbol("photo.on.rectangle"),
                         exts({"png", "jpg", "jpeg", "heic", "gif", "webp", "tiff", "bmp", "ico"}), "public.image"),
               localized("audio", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.audio"), QStringLiteral("Audio")), symbol("waveform"),
                         exts({"mp3", "m4a", "wav", "aac", "flac", "aiff", "aif", "ogg", "opus", "mpga"}), "public.audio"),
               localized("video", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.video"), QStringLiteral("Video")), symbol("film"),
                         exts({"mov", "mp4", "m4v", "avi", "mkv", "webm", "wmv"}), "public.movie")}),
        group("ai", QStringLiteral("AI"),
              {literal("markdown", "Markdown", brand("markdown"), exts({"md", "markdown", "mdx"}), "net.daringfireball.markdown"),
               literal("json", "JSON", brand("json"), exts({"json", "jsonc", "map", "jsonl", "ndjson"}), "public.json"),
               literal("xml", "XML", brand("xml"), exts({"xml"}), "public.xml")}),
        group("office", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.group.office"), QStringLiteral("Office")),
              {literal("pdf", "PDF", brand("adobeacrobatreader"), exts({"pdf"}), "com.adobe.pdf"),
               literal("word", "Word", brand("microsoftword"), exts({"doc", "docx"}), "org.openxmlformats.wordprocessingml.document"),
               literal("excel", "Excel", brand("microsoftexcel"), exts({"xls", "xlsx"}), "org.openxmlformats.spreadsheetml.sheet"),
               literal("powerpoint", "PowerPoint", brand("microsoftpowerpoint"), exts({"ppt", "pptx"}),
                       "org.openxmlformats.presentationml.presentation"),
               localized("ebook", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.ebook"), QStringLiteral("E-books")), symbol("book.closed"), exts({"epub", "mobi", "azw3"}),
                         nullptr),
               localized("archive", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.archive"), QStringLiteral("Archives")), brand("7zip"),
                         exts({"zip", "rar", "7z", "tar", "gz", "bz2", "xz"}), "public.archive")}),
        group("web", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.group.web"), QStringLiteral("Web")),
              {literal("html", "HTML", brand("html5"), exts({"html", "htm"}), "public.html"),
               literal("css", "CSS", brand("css3"), exts({"css", "scss", "sass", "less"}), "public.css"),
               literal("javascript", "JavaScript", brand("javascript"), exts({"js", "jsx", "mjs", "cjs"}),
                       "com.netscape.javascript-source"),
               literal("typescript", "TypeScript", brand("typescript"), exts({"ts", "tsx"}), "com.microsoft.typescript"),
               literal("svg", "SVG", brand("svg"), exts({"svg"}), "public.svg-image")}),
        group("data", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.group.data"), QStringLiteral("Data")),
              {literal("yaml", "YAML", brand("yaml"), exts({"yaml", "yml"}), "public.yaml"),
               literal("csv", "CSV", symbol("tablecells"), exts({"csv", "tsv"}), "public.comma-separated-values-text"),
               literal("sql", "SQL", symbol("cylinder.split.1x2"), exts({"sql", "sqlite", "db"}), "org.iso.sql"),
               localized("config", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.config"), QStringLiteral("Configuration")), symbol("gearshape"),
                         exts({"toml", "ini", "env", "plist"}), nullptr)}),
        group("code", QuaymarkL10n::string(QStringLiteral("finder.defaultApp.group.code"), QStringLiteral("Code")),
              {literal("swift", "Swift", brand("swift"), exts({"swift"}), "public.swift-source"),
               literal("python", "Python", brand("python"), exts({"py", "pyw"}), "public.python-script"),
               literal("shell", "Shell", brand("gnubash"), exts({"sh", "bash", "zsh", "fish"}), "public.shell-script"),
               literal("java", "Java", brand("openjdk"), exts({"java"}), "com.sun.java-source"),
               literal("c-family", "C / C++", brand("cplusplus"), exts({"c", "h", "cpp", "cc", "cxx", "hpp", "hh"}), "public.c-source"),
               literal("csharp", "C#", brand("csharp"), exts({"cs"}), "com.microsoft.c-sharp"),
               literal("go", "Go", brand("go"), exts({"go"}), "org.golang.go-script"),
               literal("rust", "Rust", brand("rust"), exts({"rs"}), "org.rust-lang.rust-script"),
               literal("ruby", "Ruby", brand("ruby"), exts({"rb"}), "public.ruby-script"),
               literal("php", "PHP", brand("php"), exts({"php"}), "public.php-script"),
               literal("kotlin", "Kotlin", brand("kotlin"), exts({"kt", "kts"}), nullptr)}),
    };
}

bool sameIdentifierIgnoringCase(const std::optional<QString>& found, const QString& expected)
{
    return found && found->compare(expected, Qt::CaseInsensitive) == 0;
}

QString pathExtension(const QUrl& url)
{
    return QFileInfo(url.path()).suffix();
}

QFuture<FinderDrawerDefaultAppService::Preparation> startPreparation(SerialQueue& queue, FinderDrawerDefaultAppService service,
                                                                     QUrl app, FinderDrawerDefaultAppType type,
                                                                     std::optional<QUrl> reference)
{
    return queue.submit([service = std::move(service), app = std::move(app), type = std::move(type), reference = std::move(reference)] {
        return service.prepare(app, type, reference);
    });
}

QFuture<std::optional<FinderDrawerDefaultAppError>> startSetting(SerialQueue& queue, FinderDrawerDefaultAppService service,
                                                                 FinderDrawerDefaultAppService::Preparation preparation,
                                                                 FinderDrawerDefaultAppType type, QUrl sample)
{
    return queue.submit([service = std::move(service), preparation = std::move(preparation), type = std::move(type),
                         sample = std::move(sample)] { return service.setAndVerify(preparation, type, sample); });
}

// Removes the sample folder on the worker, so its removal does not touch the disk on the caller's
// thread. Removed outright: another copy of the pointer (a finished step's result) may outlive this.
QFuture<void> startRemoval(SerialQueue& queue, std::shared_ptr<QTemporaryDir> folder)
{
    return queue.submit([folder = std::move(folder)]() mutable {
        if (folder)
            folder->remove();
        folder.reset();
    });
}

} // namespace default_app_detail

// ---- Values ----------------------------------------------------------------------------------

size_t qHash(const FinderDrawerDefaultAppTypeIcon& icon, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(icon.kind), icon.name);
}

size_t qHash(const FinderDrawerDefaultAppType& type, size_t seed)
{
    return qHashMulti(seed, type.id, type.title, type.icon, type.extensions, type.contentTypeIdentifier.value_or(QString()),
                      type.contentTypeIdentifier.has_value());
}

size_t qHash(const FinderDrawerDefaultAppGroup& group, size_t seed)
{
    seed = qHashMulti(seed, group.id, group.title);
    for (const FinderDrawerDefaultAppType& type : group.types)
        seed = qHash(type, seed);
    return seed;
}

std::optional<QMimeType> FinderDrawerDefaultAppType::contentType() const
{
    if (contentTypeIdentifier) {
        if (const auto name = FinderDrawerDefaultAppService::mimeTypeName(*contentTypeIdentifier)) {
            const QMimeType type = QMimeDatabase().mimeTypeForName(*name);
            if (type.isValid())
                return type;
        }
    }
    if (extensions.isEmpty())
        return std::nullopt;
    return FinderDrawerDefaultAppService::typeForExtension(extensions.first());
}

QString FinderDrawerDefaultAppError::extensionText(const QString& fileExtension)
{
    const QString trimmed = fileExtension.trimmed();
    if (trimmed.isEmpty())
        return QuaymarkL10n::string(QStringLiteral("finder.defaultApp.thisFormat"), QStringLiteral("this format"));
    return QLatin1Char('.') + trimmed;
}

QString FinderDrawerDefaultAppFailurePrompt::extensionText() const
{
    return FinderDrawerDefaultAppError::extensionText(fileExtension);
}

QString FinderDrawerDefaultAppError::description() const
{
    switch (kind) {
    case Kind::invalidApplication:
        return QuaymarkL10n::format(QStringLiteral("finder.defaultApp.invalidApp"), QStringLiteral("%@ isn't a valid application"),
                                    QFileInfo(applicationURL.path()).fileName());
    case Kind::noFileExtension:
        return QuaymarkL10n::format(QStringLiteral("finder.defaultApp.noExtension"),
                                    QStringLiteral("%@ has no file extensions that can be configured"), typeTitle);
    case Kind::systemSetFailed:
        return QuaymarkL10n::format(QStringLiteral("finder.defaultApp.systemFailure"),
                                    QStringLiteral("The default app for %@ wasn't changed to %@"), extensionText(fileExtension), appName);
    case Kind::verificationFailed:
        return QuaymarkDesktopWords::format(
            QStringLiteral("finder.defaultApp.verificationFailure"),
            QStringLiteral("The default app for %@ (%@) wasn't changed to %@. macOS still reports the previous app. Try again"),
            QStringLiteral("The default app for %@ (%@) wasn't changed to %@. The desktop's file associations still name the previous app. Try again"),
            typeTitle, extensionText(fileExtension), appName);
    }
    return {};
}

// ---- Catalogue and content types -------------------------------------------------------------

FinderDrawerDefaultAppService::FinderDrawerDefaultAppService(std::shared_ptr<platform::AppBindings> bindings,
                                                             std::optional<QString> ownIdentifier, QString temporaryRoot)
    : m_bindings(std::move(bindings))
    , m_ownIdentifier(std::move(ownIdentifier))
    , m_temporaryRoot(temporaryRoot.isEmpty() ? QDir::tempPath() : std::move(temporaryRoot))
{
}

FinderDrawerDefaultAppService FinderDrawerDefaultAppService::standard()
{
    return FinderDrawerDefaultAppService(std::make_shared<platform::XdgAppBindings>());
}

const QList<FinderDrawerDefaultAppGroup>& FinderDrawerDefaultAppService::commonGroups()
{
    static const QList<FinderDrawerDefaultAppGroup> groups = default_app_detail::buildGroups();
    return groups;
}

const QList<FinderDrawerDefaultAppType>& FinderDrawerDefaultAppService::commonTypes()
{
    static const QList<FinderDrawerDefaultAppType> types = [] {
        QList<FinderDrawerDefaultAppType> all;
        for (const FinderDrawerDefaultAppGroup& group : commonGroups())
            all += group.types;
        return all;
    }();
    return types;
}

std::optional<QString> FinderDrawerDefaultAppService::mimeTypeName(const QString& contentTypeIdentifier)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("public.plain-text"), QStringLiteral("text/plain")},
        {QStringLiteral("net.daringfireball.markdown"), QStringLiteral("text/markdown")},
        {QStringLiteral("public.json"), QStringLiteral("application/json")},
        {QStringLiteral("public.xml"), QStringLiteral("application/xml")},
        {QStringLiteral("com.adobe.pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("org.openxmlformats.wordprocessingml.document"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("org.openxmlformats.spreadsheetml.sheet"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("org.openxmlformats.presentationml.presentation"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral("public.html"), QStringLiteral("text/html")},
        {QStringLiteral("public.css"), QStringLiteral("text/css")},
        {QStringLiteral("com.netscape.javascript-source"), QStringLiteral("application/javascript")},
        {QStringLiteral("com.microsoft.typescript"), QStringLiteral("application/x-typescript")},
        {QStringLiteral("public.svg-image"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("public.yaml"), QStringLiteral("application/x-yaml")},
        {QStringLiteral("public.comma-separated-values-text"), QStringLiteral("text/csv")},
        {QStringLiteral("org.iso.sql"), QStringLiteral("application/sql")},
        {QStringLiteral("public.swift-source"), QStringLiteral("text/x-swift")},
        {QStringLiteral("public.python-script"), QStringLiteral("text/x-python")},
        {QStringLiteral("public.shell-script"), QStringLiteral("application/x-shellscript")},
        {QStringLiteral("com.sun.java-source"), QStringLiteral("text/x-java")},
        {QStringLiteral("public.c-source"), QStringLiteral("text/x-csrc")},
        {QStringLiteral("com.microsoft.c-sharp"), QStringLiteral("text/x-csharp")},
        {QStringLiteral("org.golang.go-script"), QStringLiteral("text/x-go")},
        {QStringLiteral("org.rust-lang.rust-script"), QStringLiteral("text/rust")},
        {QStringLiteral("public.ruby-script"), QStringLiteral("application/x-ruby")},
        {QStringLiteral("public.php-script"), QStringLiteral("application/x-php")},
    };
    const auto it = table.constFind(contentTypeIdentifier);
    return it == table.cend() ? std::nullopt : std::optional(*it);
}

std::optional<QMimeType> FinderDrawerDefaultAppService::typeForExtension(const QString& fileExtension,
                                                                       const std::optional<QMimeType>& conformingTo)
{
    const QString extension = fileExtension.trimmed();
    if (extension.isEmpty())
        return std::nullopt;
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("sample.") + extension);
    for (const QMimeType& type : types) {
        if (!type.isValid() || type.name() == default_app_detail::octetStream)
            continue;
        if (!conformingTo || type == *conformingTo || type.inherits(conformingTo->name()))
            return type;
    }
    return std::nullopt;
}

std::optional<FinderDrawerDefaultAppType> FinderDrawerDefaultAppService::type(const QUrl& fileURL) const
{
    const QString extension = default_app_detail::pathExtension(fileURL).toLower();
    if (extension.isEmpty())
        return std::nullopt;
    for (const FinderDrawerDefaultAppType& type : commonTypes()) {
        if (type.extensions.contains(extension))
            return type;
    }
    return std::nullopt;
}

bool FinderDrawerDefaultAppService::canChangeDefaultApp(const QUrl& fileURL) const
{
    const QString extension = default_app_detail::pathExtension(fileURL).toLower();
    // Applications themselves (bundles, and entries on this desktop) keep their own handling.
    if (extension.isEmpty() || extension == QStringLiteral("app") || extension == QStringLiteral("desktop") || !type(fileURL))
        return false;
    // A folder (which is also what a package is here) is opened by the file browser.
    const QFileInfo info(fileURL.toLocalFile());
    return !(info.exists() && info.isDir());
}

std::optional<QString> FinderDrawerDefaultAppService::defaultApplicationName(const QUrl& fileURL) const
{
    if (!m_bindings)
        return std::nullopt;
    const auto app = m_bindings->defaultApplicationForFile(fileURL.toLocalFile());
    if (!app)
        return std::nullopt;
    return FinderDrawerOpenWithApp::appName(*m_bindings, QUrl::fromLocalFile(*app));
}

QList<QMimeType> FinderDrawerDefaultAppService::contentTypes(const FinderDrawerDefaultAppType& type) const
{
    const std::optional<QMimeType> base = type.contentType();
    QList<std::optional<QMimeType>> found{base};
    for (const QString& extension : type.extensions) {
        std::optional<QMimeType> conforming = base ? typeForExtension(extension, base) : std::nullopt;
        found.append(conforming ? conforming : typeForExtension(extension));
    }
    QList<QMimeType> unique;
    QSet<QString> seen;
    for (const auto& entry : found) {
        if (!entry || seen.contains(entry->name()))
            continue;
        seen.insert(entry->name());
        unique.append(*entry);
    }
    return unique;
}

// ---- Samples ---------------------------------------------------------------------------------

std::shared_ptr<QTemporaryDir> FinderDrawerDefaultAppService::makeSampleFolder() const
{
    // A private folder (mode 0700, random name) of this call: no other user can reach into it.
    auto folder = std::make_shared<QTemporaryDir>(QDir(m_temporaryRoot).filePath(QStringLiteral("QuaymarkDefaultAppSamples-XXXXXX")));
    return folder;
}

QList<QUrl> FinderDrawerDefaultAppService::sampleURLs(const FinderDrawerDefaultAppType& type, const std::optional<QUrl>& referenceURL,
                                                      const std::shared_ptr<QTemporaryDir>& folder) const
{
    const QString referenceExtension = referenceURL ? default_app_detail::pathExtension(*referenceURL) : QString();
    QList<QUrl> samples;
    for (const QString& extension : type.extensions) {
        if (referenceURL && !referenceExtension.isEmpty() && extension.compare(referenceExtension, Qt::CaseInsensitive) == 0) {
            samples.append(*referenceURL);
            continue;
        }
        const QString name = QStringLiteral("QuaymarkSample-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
            + QLatin1Char('.') + extension;
        const QString path = folder && folder->isValid() ? folder->filePath(name) : QString();
        // A failed write is no reason to stop: the desktop still answers by the name.
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                file.write(sampleContent);
        }
        samples.append(QUrl::fromLocalFile(path.isEmpty() ? QDir(m_temporaryRoot).filePath(name) : path));
    }
    return samples;
}

// ---- Applications and defaults ---------------------------------------------------------------

FinderDrawerDefaultAppApplicationsResult FinderDrawerDefaultAppService::applicationsAndDefaults(const FinderDrawerDefaultAppType& type) const
{
    FinderDrawerDefaultAppApplicationsResult result;
    if (!m_bindings)
        return result;
    const platform::AppBindings& bindings = *m_bindings;
    const auto folder = makeSampleFolder();
    const QList<QUrl> samples = sampleURLs(type, std::nullopt, folder);

    QList<FinderDrawerOpenWithApp> candidates;
    for (const QMimeType& contentType : contentTypes(type)) {
        for (const QString& listed : bindings.applicationsForContentType(contentType.name())) {
            const QString path = FinderDrawerOpenWithApp::resolvedPath(listed);
            const auto metadata = bindings.application(path);
            if (FinderDrawerOpenWithApp::sameIdentifier(metadata ? metadata->bundleIdentifier : std::nullopt, m_ownIdentifier))
                continue;
            const QUrl url = QUrl::fromLocalFile(path);
            candidates.append({FinderDrawerOpenWithApp::appName(bindings, url), url});
        }
    }
    QStringList defaultPaths;
    for (const QUrl& sample : samples) {
        candidates += FinderDrawerOpenWithApp::apps(bindings, sample, m_ownIdentifier);
        if (const auto app = bindings.defaultApplicationForFile(sample.toLocalFile())) {
            const QString path = FinderDrawerOpenWithApp::resolvedPath(*app);
            if (!defaultPaths.contains(path))
                defaultPaths.append(path);
        }
    }
    if (defaultPaths.isEmpty()) {
        if (const auto contentType = type.contentType()) {
            if (const auto app = bindings.defaultApplicationForContentType(contentType->name()))
                defaultPaths.append(FinderDrawerOpenWithApp::resolvedPath(*app));
        }
    }
    for (const QString& path : defaultPaths) {
        const QUrl url = QUrl::fromLocalFile(path);
        candidates.append({FinderDrawerOpenWithApp::appName(bindings, url), url});
        result.defaultAppURLs.append(url);
    }

    QSet<QString> seen;
    for (FinderDrawerOpenWithApp candidate : candidates) {
        const QString path = FinderDrawerOpenWithApp::resolvedPath(candidate.appURL.toLocalFile());
        if (seen.contains(path))
            continue;
        seen.insert(path);
        candidate.appURL = QUrl::fromLocalFile(path);
        result.apps.append(std::move(candidate));
    }
    std::stable_sort(result.apps.begin(), result.apps.end(), [](const FinderDrawerOpenWithApp& a, const FinderDrawerOpenWithApp& b) {
        return BrowserDefaultAppService::compareNamesNaturally(a.name, b.name) < 0;
    });
    return result;
}

// ---- Changing the default --------------------------------------------------------------------

FinderDrawerDefaultAppService::Preparation FinderDrawerDefaultAppService::prepare(const QUrl& applicationURL,
                                                                                const FinderDrawerDefaultAppType& type,
                                                                                const std::optional<QUrl>& referenceURL) const
{
    Preparation preparation;
    preparation.applicationPath = FinderDrawerOpenWithApp::resolvedPath(applicationURL.toLocalFile());
    const QUrl resolved = QUrl::fromLocalFile(preparation.applicationPath);
    const auto metadata = m_bindings && applicationURL.isLocalFile() ? m_bindings->application(preparation.applicationPath)
                                                                     : std::nullopt;
    const bool isEntry = QFileInfo(preparation.applicationPath).suffix().toLower() == QStringLiteral("desktop");
    if (!isEntry || !metadata || !metadata->bundleIdentifier || metadata->bundleIdentifier->trimmed().isEmpty()) {
        preparation.error = Error{Error::Kind::invalidApplication, resolved, {}, {}, {}};
        return preparation;
    }
    preparation.expectedIdentifier = *metadata->bundleIdentifier;
    preparation.appName = FinderDrawerOpenWithApp::appName(*m_bindings, resolved);
    preparation.sampleFolder = makeSampleFolder();
    preparation.samples = sampleURLs(type, referenceURL, preparation.sampleFolder);
    if (preparation.samples.isEmpty())
        preparation.error = Error{Error::Kind::noFileExtension, {}, type.title, {}, {}};
    return preparation;
}

std::optional<FinderDrawerDefaultAppError> FinderDrawerDefaultAppService::setAndVerify(const Preparation& preparation,
                                                                                      const FinderDrawerDefaultAppType& type,
                                                                                      const QUrl& sample) const
{
    const QString extension = default_app_detail::pathExtension(sample);
    if (auto set = m_bindings->setDefaultApplicationForContentTypeOfFile(preparation.applicationPath, sample.toLocalFile()); !set)
        return Error{Error::Kind::systemSetFailed, {}, {}, extension, preparation.appName};
    // The desktop's answer afterwards decides, not the report of the change.
    const auto now = m_bindings->defaultApplicationForFile(sample.toLocalFile());
    const auto metadata = now ? m_bindings->application(*now) : std::nullopt;
    if (default_app_detail::sameIdentifierIgnoringCase(metadata ? metadata->bundleIdentifier : std::nullopt,
                                                       preparation.expectedIdentifier))
        return std::nullopt;
    return Error{Error::Kind::verificationFailed, {}, type.title, extension, preparation.appName};
}

QCoro::Task<std::expected<void, FinderDrawerDefaultAppError>>
FinderDrawerDefaultAppService::setDefaultApplication(QUrl applicationURL, FinderDrawerDefaultAppType type,
                                                     std::optional<QUrl> referenceURL, FailureHandler userFailureHandler) const
{
    namespace da = default_app_detail;
    const FinderDrawerDefaultAppService self = *this;
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("com.quaymark.defaultAppChange"));
    Preparation preparation = co_await da::startPreparation(*queue, self, applicationURL, type, referenceURL);
    std::optional<Error> failure = preparation.error;
    if (!failure) {
        for (const QUrl& sample : preparation.samples) {
            std::optional<Error> attempt = co_await da::startSetting(*queue, self, preparation, type, sample);
            while (attempt && userFailureHandler) {
                const FinderDrawerDefaultAppFailurePrompt prompt{da::pathExtension(sample), preparation.appName};
                if (userFailureHandler(prompt) == FinderDrawerDefaultAppFailureChoice::skip) {
                    attempt.reset();
                    break;
                }
                attempt = co_await da::startSetting(*queue, self, preparation, type, sample);
            }
            if (attempt) {
                failure = attempt;
                break;
            }
        }
    }
    // The user's own file is never inside the private folder, so only samples go with it.
    co_await da::startRemoval(*queue, std::move(preparation.sampleFolder));
    if (failure)
        co_return std::unexpected(*failure);
    co_return std::expected<void, Error>{};
}

} // namespace quaymark
