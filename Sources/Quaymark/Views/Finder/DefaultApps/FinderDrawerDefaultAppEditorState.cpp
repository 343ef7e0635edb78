#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorState.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace quaymark {

namespace default_app_editor_detail {

QString pathOf(const QUrl& url)
{
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath() : url.toString();
}

bool sameBundle(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// What a worker found for a type: its applications with the candidate to mark appended when it
// was not listed.
struct LoadedApps {
    QList<FinderDrawerOpenWithApp> apps;
    QSet<QString> defaultPaths;
    std::optional<QUrl> candidate;
};

LoadedApps loadOnWorker(const FinderDrawerDefaultAppService& service, const std::shared_ptr<platform::AppBindings>& bindings,
                        const FinderDrawerDefaultAppType& type, const std::optional<QUrl>& draft)
{
    const FinderDrawerDefaultAppApplicationsResult found = service.applicationsAndDefaults(type);
    LoadedApps loaded{found.apps, {}, std::nullopt};
    for (const QUrl& url : found.defaultAppURLs)
        loaded.defaultPaths.insert(FinderDrawerOpenWithApp::resolvedPath(url.toLocalFile()));
    if (draft)
        loaded.candidate = QUrl::fromLocalFile(FinderDrawerOpenWithApp::resolvedPath(draft->toLocalFile()));
    else if (!found.defaultAppURLs.isEmpty())
        loaded.candidate = QUrl::fromLocalFile(FinderDrawerOpenWithApp::resolvedPath(found.defaultAppURLs.first().toLocalFile()));
    if (loaded.candidate) {
        const QString path = loaded.candidate->toLocalFile();
        const bool listed = std::any_of(loaded.apps.cbegin(), loaded.apps.cend(), [&](const FinderDrawerOpenWithApp& app) {
            return FinderDrawerOpenWithApp::resolvedPath(app.appURL.toLocalFile()) == path;
        });
        if (!listed && bindings)
            loaded.apps.append({FinderDrawerOpenWithApp::appName(*bindings, *loaded.candidate), *loaded.candidate});
    }
    return loaded;
}

// The worker jobs, started outside the coroutines: a lambda that is a temporary of a co_await
// expression is destroyed twice by this compiler.
QFuture<LoadedApps> startLoadingApps(SerialQueue& queue, FinderDrawerDefaultAppService service,
                                     std::shared_ptr<platform::AppBindings> bindings, FinderDrawerDefaultAppType type,
                                     std::optional<QUrl> draft)
{
    return queue.submit([service = std::move(service), bindings = std::move(bindings), type = std::move(type), draft = std::move(draft)] {
        return loadOnWorker(service, bindings, type, draft);
    });
}

struct ChosenApp {
    QUrl url;
    QString name;
};

QFuture<ChosenApp> startResolvingChosen(SerialQueue& queue, QUrl url, std::shared_ptr<platform::AppBindings> bindings)
{
    return queue.submit([url = std::move(url), bindings = std::move(bindings)] {
        const QUrl resolved = QUrl::fromLocalFile(FinderDrawerOpenWithApp::resolvedPath(url.toLocalFile()));
        return ChosenApp{resolved, bindings ? FinderDrawerOpenWithApp::appName(*bindings, resolved) : QFileInfo(resolved.path()).completeBaseName()};
    });
}

QFuture<std::optional<QString>> startNaming(SerialQueue& queue, FinderDrawerDefaultAppService service, QUrl url)
{
    return queue.submit([service = std::move(service), url = std::move(url)] { return service.defaultApplicationName(url); });
}

} // namespace default_app_editor_detail

using default_app_editor_detail::pathOf;

FinderDrawerDefaultAppEditorStyle FinderDrawerDefaultAppEditorStyle::sizes(double panelFontSize)
{
    FinderDrawerDefaultAppEditorStyle style;
    style.cardTitle = std::max(panelFontSize + 2, 15.0);
    style.cardCount = std::max(panelFontSize - 3, 10.0);
    style.chip = std::max(panelFontSize - 2, 10.0);
    style.currentBadge = std::max(panelFontSize - 3, 10.0);
    style.emptyText = std::max(panelFontSize - 1, 11.0);
    style.list = std::max(panelFontSize - 1, 11.0);
    style.groupTitle = std::max(panelFontSize - 4, 10.0);
    return style;
}

FinderDrawerDefaultAppEditorStyle::Fill FinderDrawerDefaultAppEditorStyle::card(bool dark, const QColor& primary, const QColor& accent)
{
    if (dark)
        return {FinderDrawerDefaultAppEditorStyle::withOpacity(primary, 0.02), 1, FinderDrawerDefaultAppEditorStyle::withOpacity(primary, 0.08)};
    return {FinderDrawerDefaultAppEditorStyle::withOpacity(accent, 0.045), 0.75, FinderDrawerDefaultAppEditorStyle::withOpacity(accent, 0.12)};
}

FinderDrawerDefaultAppEditorStyle::Fill FinderDrawerDefaultAppEditorStyle::chipFill(bool dark, const QColor& primary, const QColor& accent)
{
    if (dark)
        return {FinderDrawerDefaultAppEditorStyle::withOpacity(primary, 0.06), 1, FinderDrawerDefaultAppEditorStyle::withOpacity(primary, 0.06)};
    return {FinderDrawerDefaultAppEditorStyle::withOpacity(accent, 0.075), 0.5, FinderDrawerDefaultAppEditorStyle::withOpacity(accent, 0.1)};
}

QColor FinderDrawerDefaultAppEditorStyle::withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor FinderDrawerDefaultAppEditorStyle::currentBadgeFill(const QColor& primary)
{
    return FinderDrawerDefaultAppEditorStyle::withOpacity(primary, 0.06);
}

QString FinderDrawerDefaultAppEditorStyle::chipText(const QString& fileExtension)
{
    return u'.' + fileExtension;
}

QString FinderDrawerDefaultAppEditorStyle::formatCount(qsizetype count)
{
    return QuaymarkL10n::format(QStringLiteral("finder.defaultApp.formats"), QStringLiteral("%d formats"), count);
}

QString FinderDrawerDefaultAppEditorStyle::browserCount(qsizetype count)
{
    return QuaymarkL10n::format(QStringLiteral("finder.defaultBrowser.browsers"), QStringLiteral("%d browsers"), count);
}

FinderDrawerDefaultAppEditorState::FinderDrawerDefaultAppEditorState(std::optional<FinderDrawerPreviewItem> item, double panelFontSize,
                                                                     std::function<void(std::optional<QString>)> onDone,
                                                                     Dependencies dependencies, QObject* parent)
    : QObject(parent),
      item(std::move(item)),
      panelFontSize(panelFontSize),
      onDone(std::move(onDone)),
      m_dependencies(std::move(dependencies)),
      m_fileService(m_dependencies.bindings, FinderDrawerDefaultAppService::programDesktopID, m_dependencies.temporaryRoot),
      m_queue(std::make_shared<SerialQueue>(QStringLiteral("com.quaymark.defaultAppEditor")))
{
    selectedTypeID = initialTypeID(this->item, m_dependencies.runtimeStore);
}

FinderDrawerDefaultAppEditorState::~FinderDrawerDefaultAppEditorState() = default;

bool FinderDrawerDefaultAppEditorState::isKnownTypeID(const QString& id)
{
    if (id == browserCategoryID)
        return true;
    const auto& types = FinderDrawerDefaultAppService::commonTypes();
    return std::any_of(types.cbegin(), types.cend(), [&](const FinderDrawerDefaultAppType& type) { return type.id == id; });
}

std::optional<QString> FinderDrawerDefaultAppEditorState::storedSelectedTypeID(const QuaymarkRuntimeStore* runtimeStore)
{
    if (!runtimeStore)
        return std::nullopt;
    const QString stored = runtimeStore->value<QString>(lastSelectedTypeKey, QString());
    if (stored.isEmpty() || !isKnownTypeID(stored))
        return std::nullopt;
    return stored;
}

std::optional<QString> FinderDrawerDefaultAppEditorState::initialTypeID(const std::optional<FinderDrawerPreviewItem>& item,
                                                                        const QuaymarkRuntimeStore* runtimeStore)
{
    const auto& types = FinderDrawerDefaultAppService::commonTypes();
    if (item) {
        const QString extension = QFileInfo(item->url.path()).suffix().toLower();
        for (const FinderDrawerDefaultAppType& type : types) {
            if (!extension.isEmpty() && type.extensions.contains(extension))
                return type.id;
        }
    }
    if (std::optional<QString> stored = storedSelectedTypeID(runtimeStore))
        return stored;
    if (!types.isEmpty())
        return types.first().id;
    return std::nullopt;
}

std::optional<QString> FinderDrawerDefaultAppEditorState::itemExtension() const
{
    if (!item)
        return std::nullopt;
    return QFileInfo(item->url.path()).suffix().toLower();
}

std::optional<FinderDrawerDefaultAppType> FinderDrawerDefaultAppEditorState::selectedType() const
{
    if (!selectedTypeID)
        return std::nullopt;
    for (const FinderDrawerDefaultAppType& type : FinderDrawerDefaultAppService::commonTypes()) {
        if (type.id == *selectedTypeID)
            return type;
    }
    return std::nullopt;
}

bool FinderDrawerDefaultAppEditorState::hasPendingChanges() const
{
    if (selectedTypeID == browserCategoryID)
        return browserDraftApp && !browserStatus.isDefault(browserDraftApp->bundleIdentifier);
    const auto type = selectedType();
    if (!type || !draftAppURLsByTypeID.contains(type->id))
        return false;
    const QString draft = pathOf(draftAppURLsByTypeID.value(type->id));
    if (currentFileDefaultAppPaths.isEmpty())
        return true;
    return std::any_of(currentFileDefaultAppPaths.cbegin(), currentFileDefaultAppPaths.cend(),
                       [&](const QString& path) { return path != draft; });
}

bool FinderDrawerDefaultAppEditorState::isSelected(const FinderDrawerOpenWithApp& app) const
{
    return selectedAppURL && pathOf(*selectedAppURL) == pathOf(app.appURL);
}

bool FinderDrawerDefaultAppEditorState::isCurrentDefault(const FinderDrawerOpenWithApp& app) const
{
    return currentFileDefaultAppPaths.contains(pathOf(app.appURL));
}

bool FinderDrawerDefaultAppEditorState::isCurrentDefaultBrowser(const BrowserDefaultApplication& browser) const
{
    return browserStatus.isDefault(browser.bundleIdentifier);
}

bool FinderDrawerDefaultAppEditorState::isSelectedBrowser(const BrowserDefaultApplication& browser) const
{
    if (!selectedBrowserApp || !default_app_editor_detail::sameBundle(selectedBrowserApp->bundleIdentifier, browser.bundleIdentifier))
        return false;
    return browserDraftApp || isCurrentDefaultBrowser(browser);
}

bool FinderDrawerDefaultAppEditorState::marksItemType(const FinderDrawerDefaultAppType& type) const
{
    const auto extension = itemExtension();
    return extension && !extension->isEmpty() && type.extensions.contains(*extension);
}

void FinderDrawerDefaultAppEditorState::selectCategory(const QString& id)
{
    beginCategorySelection(id);
    if (isKnownTypeID(id) && m_dependencies.runtimeStore)
        m_dependencies.runtimeStore->set(id, lastSelectedTypeKey);
}

void FinderDrawerDefaultAppEditorState::beginCategorySelection(const QString& id)
{
    if (selectedTypeID == id) {
        errorText.reset();
        Q_EMIT changed();
        return;
    }
    draftAppURLsByTypeID.clear();
    browserDraftApp.reset();
    selectedAppURL.reset();
    selectedBrowserApp.reset();
    currentFileDefaultAppPaths.clear();
    errorText.reset();
    selectedTypeID = id;
    loadAppsForSelectedType();
}

void FinderDrawerDefaultAppEditorState::rememberSelectedApp(const QUrl& appURL)
{
    // Every URL that reaches here is resolved already: the lists' by the service, a picked one by
    // handleChosenApplication on the worker.
    selectedAppURL = appURL;
    if (selectedTypeID)
        draftAppURLsByTypeID.insert(*selectedTypeID, appURL);
    Q_EMIT changed();
}

void FinderDrawerDefaultAppEditorState::selectApp(const FinderDrawerOpenWithApp& app)
{
    errorText.reset();
    rememberSelectedApp(app.appURL);
}

void FinderDrawerDefaultAppEditorState::selectBrowser(const BrowserDefaultApplication& browser)
{
    errorText.reset();
    selectedBrowserApp = browser;
    browserDraftApp = browser;
    Q_EMIT changed();
}

void FinderDrawerDefaultAppEditorState::chooseOtherApplication()
{
    if (!m_dependencies.chooseApplication)
        return;
    QPointer<FinderDrawerDefaultAppEditorState> self(this);
    m_dependencies.chooseApplication(QuaymarkL10n::string(QStringLiteral("systemPanel.chooseApplication.title"), QStringLiteral("Choose Application")),
                                     [self](const QUrl& url) {
                                         if (self)
                                             self->handleChosenApplication(url);
                                     });
}

void FinderDrawerDefaultAppEditorState::handleChosenApplication(const QUrl& url)
{
    addChosen(url);
}

QCoro::Task<void> FinderDrawerDefaultAppEditorState::addChosen(QUrl url)
{
    QPointer<FinderDrawerDefaultAppEditorState> self(this);
    const std::shared_ptr<SerialQueue> queue = m_queue;
    const std::shared_ptr<platform::AppBindings> bindings = m_dependencies.bindings;
    QFuture<default_app_editor_detail::ChosenApp> resolving = default_app_editor_detail::startResolvingChosen(*queue, url, bindings);
    const default_app_editor_detail::ChosenApp chosen = co_await resolving;
    if (!self)
        co_return;
    const bool listed = std::any_of(visibleApps.cbegin(), visibleApps.cend(),
                                    [&](const FinderDrawerOpenWithApp& app) { return pathOf(app.appURL) == pathOf(chosen.url); });
    if (!listed)
        visibleApps.append({chosen.name, chosen.url});
    rememberSelectedApp(chosen.url);
    errorText.reset();
    Q_EMIT changed();
    Q_EMIT settled();
}

void FinderDrawerDefaultAppEditorState::loadAppsForSelectedType()
{
    ++m_loadGeneration;
    if (selectedTypeID == browserCategoryID) {
        isLoadingApps = false;
        currentFileDefaultAppPaths.clear();
        Q_EMIT changed();
        loadBrowserApps();
        return;
    }
    const auto type = selectedType();
    if (!type) {
        isLoadingApps = false;
        visibleApps.clear();
        selectedAppURL.reset();
        currentFileDefaultAppPaths.clear();
        errorText.reset();
        Q_EMIT changed();
        Q_EMIT settled();
        return;
    }
    isLoadingApps = true;
    Q_EMIT changed();
    loadApps(m_loadGeneration, *type);
}

QCoro::Task<void> FinderDrawerDefaultAppEditorState::loadApps(quint64 generation, FinderDrawerDefaultAppType type)
{
    QPointer<FinderDrawerDefaultAppEditorState> self(this);
    const std::shared_ptr<SerialQueue> queue = m_queue;
    const FinderDrawerDefaultAppService service = m_fileService;
    const std::shared_ptr<platform::AppBindings> bindings = m_dependencies.bindings;
    const std::optional<QUrl> draft =
        draftAppURLsByTypeID.contains(type.id) ? std::optional(draftAppURLsByTypeID.value(type.id)) : std::nullopt;
    QFuture<default_app_editor_detail::LoadedApps> loading =
        default_app_editor_detail::startLoadingApps(*queue, service, bindings, type, draft);
    default_app_editor_detail::LoadedApps loaded = co_await loading;
    // A list for a category the user has left, or overtaken by a newer load, is dropped.
    if (!self || generation != m_loadGeneration || selectedTypeID != type.id)
        co_return;
    isLoadingApps = false;
    currentFileDefaultAppPaths = loaded.defaultPaths;
    visibleApps = loaded.apps;
    selectedAppURL.reset();
    if (loaded.candidate) {
        for (const FinderDrawerOpenWithApp& app : std::as_const(visibleApps)) {
            if (pathOf(app.appURL) == pathOf(*loaded.candidate)) {
                selectedAppURL = app.appURL;
                break;
            }
        }
    }
    Q_EMIT changed();
    Q_EMIT settled();
}

void FinderDrawerDefaultAppEditorState::loadBrowserApps()
{
    if (isLoadingBrowsers || !m_dependencies.browsers)
        return;
    isLoadingBrowsers = true;
    Q_EMIT changed();
    if (browserApps.isEmpty())
        discoverBrowsers();
    else
        refreshBrowserStatus();
}

QCoro::Task<void> FinderDrawerDefaultAppEditorState::discoverBrowsers()
{
    QPointer<FinderDrawerDefaultAppEditorState> self(this);
    const std::shared_ptr<BrowserDefaultAppService> browsers = m_dependencies.browsers;
    auto discovering = browsers->installedBrowsers();
    QList<BrowserDefaultApplication> found = co_await std::move(discovering);
    auto reading = browsers->currentStatus();
    const BrowserDefaultStatus status = co_await std::move(reading);
    if (!self)
        co_return;
    browserApps = std::move(found);
    browserStatus = status;
    selectedBrowserApp.reset();
    if (browserDraftApp) {
        for (const BrowserDefaultApplication& browser : std::as_const(browserApps)) {
            if (default_app_editor_detail::sameBundle(browser.bundleIdentifier, browserDraftApp->bundleIdentifier)) {
                selectedBrowserApp = browser;
                break;
            }
        }
    }
    if (!selectedBrowserApp) {
        for (const BrowserDefaultApplication& browser : std::as_const(browserApps)) {
            if (browserStatus.isDefault(browser.bundleIdentifier)) {
                selectedBrowserApp = browser;
                break;
            }
        }
    }
    isLoadingBrowsers = false;
    Q_EMIT changed();
    Q_EMIT settled();
}

QCoro::Task<void> FinderDrawerDefaultAppEditorState::refreshBrowserStatus()
{
    QPointer<FinderDrawerDefaultAppEditorState> self(this);
    const std::shared_ptr<BrowserDefaultAppService> browsers = m_dependencies.browsers;
    auto reading = browsers->currentStatus();
    const BrowserDefaultStatus status = co_await std::move(reading);
    if (!self)
        co_return;
    browserStatus = status;
    selectedBrowserApp.reset();
    for (const BrowserDefaultApplication& browser : std::as_const(browserApps)) {
        if (browserStatus.isDefault(browser.bundleIdentifier)) {
            selectedBrowserApp = browser;
            break;
        }
    }
    isLoadingBrowsers = false;
    Q_EMIT changed();
    Q_EMIT settled();
}

QList<FinderDrawerDefaultAppEditorState::Change> FinderDrawerDefaultAppEditorState::pendingChanges() const
{
    const auto type = selectedType();
    if (!type || !selectedAppURL)
        return {};
    const QUrl app = draftAppURLsByTypeID.value(type->id, *selectedAppURL);
    std::optional<QUrl> reference;
    if (marksItemType(*type))
        reference = item->url;
    return {Change{*type, app, reference}};
}

void FinderDrawerDefaultAppEditorState::save()
{
    if (isSaving || !hasPendingChanges())
        return;
    QList<Change> changes;
    std::optional<BrowserDefaultApplication> browser;
    if (selectedTypeID == browserCategoryID)
        browser = browserDraftApp;
    else
        changes = pendingChanges();
    if (changes.isEmpty() && !browser)
        return;
    isSaving = true;
    errorText.reset();
    Q_EMIT changed();
    runSave(std::move(changes), std::move(browser));
}

QCoro::Task<void> FinderDrawerDefaultAppEditorState::runSave(QList<Change> changes, std::optional<BrowserDefaultApplication> browser)
{
    QPointer<FinderDrawerDefaultAppEditorState> self(this);
    const FinderDrawerDefaultAppService service = m_fileService;
    const std::shared_ptr<BrowserDefaultAppService> browsers = m_dependencies.browsers;
    const FinderDrawerDefaultAppService::FailureHandler fileHandler = m_dependencies.fileRetryPrompt
        ? FinderDrawerDefaultAppService::FailureHandler(m_dependencies.fileRetryPrompt)
        : FinderDrawerDefaultAppService::FailureHandler([](const FinderDrawerDefaultAppFailurePrompt&) { return FinderDrawerDefaultAppFailureChoice::skip; });
    const BrowserDefaultAppService::FailureHandler browserHandler = m_dependencies.browserRetryPrompt
        ? BrowserDefaultAppService::FailureHandler(m_dependencies.browserRetryPrompt)
        : BrowserDefaultAppService::FailureHandler([](const BrowserDefaultAppFailurePrompt&) { return BrowserDefaultAppFailureChoice::skip; });
    std::optional<QString> failure;
    for (const Change& change : std::as_const(changes)) {
        auto setting = service.setDefaultApplication(change.applicationURL, change.type, change.referenceURL, fileHandler);
        const auto result = co_await std::move(setting);
        if (!result) {
            failure = result.error().description();
            break;
        }
    }
    if (!failure && browser && browsers) {
        auto setting = browsers->setAsDefault(*browser, browserHandler);
        const auto result = co_await std::move(setting);
        if (!result)
            failure = result.error().description();
    }
    if (!self)
        co_return;
    // Also after a failure: the changes before it were made.
    if (m_dependencies.defaultsChanged)
        m_dependencies.defaultsChanged();
    if (failure) {
        isSaving = false;
        errorText = failure;
        Q_EMIT changed();
        Q_EMIT settled();
        co_return;
    }
    // The name of the application that now opens the previewed file, when one change is its type.
    std::optional<QString> name;
    if (const auto extension = itemExtension()) {
        for (const Change& change : std::as_const(changes)) {
            if (!extension->isEmpty() && change.type.extensions.contains(*extension)) {
                QFuture<std::optional<QString>> naming = default_app_editor_detail::startNaming(*m_queue, service, item->url);
                name = co_await naming;
                break;
            }
        }
    }
    if (!self)
        co_return;
    isSaving = false;
    draftAppURLsByTypeID.clear();
    browserDraftApp.reset();
    if (onDone)
        onDone(name);
    loadAppsForSelectedType();
    Q_EMIT changed();
    if (selectedTypeID != browserCategoryID && !isLoadingApps)
        Q_EMIT settled();
}

} // namespace quaymark
