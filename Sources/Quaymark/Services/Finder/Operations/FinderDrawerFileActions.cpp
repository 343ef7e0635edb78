#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"

#include "Services/Finder/Operations/FinderDrawerFileNameRules.hpp"
#include "Services/Finder/Operations/FinderDrawerUndoHistory.hpp"
#include "Services/Finder/Tags/FinderDrawerTagWriter.hpp"
#include "Services/Permissions/PermissionErrorClassifier.hpp"

#include "Files/ExtendedAttributes.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Accessibility/AppBindings.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <QPointer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

namespace file_actions_detail {

QString actionPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

QUrl actionParentFolder(const QUrl& url)
{
    return QUrl::fromLocalFile(QFileInfo(actionPath(url)).path());
}

bool actionPathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0;
}

bool actionPathsExist(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (!actionPathExists(actionPath(url)))
            return false;
    }
    return true;
}

QList<QUrl> actionURLsOf(const QList<FinderDrawerPreviewItem>& items)
{
    QList<QUrl> urls;
    for (const auto& item : items)
        urls.append(item.url);
    return urls;
}

// The folder actions never act on the root of the file system (the search column's url).
bool actionIsFileSystemRoot(const QUrl& url) { return actionPath(url) == QLatin1String("/"); }

} // namespace file_actions_detail

using namespace file_actions_detail;

FinderDrawerFileActions::FinderDrawerFileActions(Dependencies dependencies, Host host, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_host(std::move(host))
    , m_moveTargets(m_deps.runtimeStore)
{
}

FinderDrawerFileActions::~FinderDrawerFileActions() = default;

QString FinderDrawerFileActions::featureName(const char* key)
{
    // Each key written out so the text tables can be checked.
    const QByteArray name(key);
    if (name == "permission.feature.copyApp")
        return QuaymarkL10n::string(QStringLiteral("permission.feature.copyApp"), QStringLiteral("Copy App"));
    if (name == "permission.feature.newFolderWithSelection")
        return QuaymarkL10n::string(QStringLiteral("permission.feature.newFolderWithSelection"), QStringLiteral("New Folder with Selection"));
    if (name == "permission.feature.moveToTrash")
        return QuaymarkL10n::string(QStringLiteral("permission.feature.moveToTrash"), QStringLiteral("Move to Trash"));
    if (name == "permission.feature.moveApp")
        return QuaymarkL10n::string(QStringLiteral("permission.feature.moveApp"), QStringLiteral("Move App"));
    if (name == "permission.feature.renameApp")
        return QuaymarkL10n::string(QStringLiteral("permission.feature.renameApp"), QStringLiteral("Rename App"));
    if (name == "permission.feature.editAppTags")
        return QuaymarkL10n::string(QStringLiteral("permission.feature.editAppTags"), QStringLiteral("Edit App Tags"));
    return QString::fromLatin1(key);
}

bool FinderDrawerFileActions::requiresFullDiskAccessPermission(const QList<QUrl>& urls)
{
    return FinderDrawerFileOperationRules::requiresFullDiskAccessPermission(urls);
}

bool FinderDrawerFileActions::isAcceptableFileName(const QString& name)
{
    return !FinderDrawerFileNameRules::refusal(name);
}

int FinderDrawerFileActions::renameInFolder(const QString& folder, const QString& oldName, const QString& newName)
{
    if (!isAcceptableFileName(oldName) || !isAcceptableFileName(newName))
        return EINVAL;
    const int directory = ::open(NativePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return errno;
    const int code = ::renameat2(directory, NativePath::toNative(oldName).constData(), directory,
                                 NativePath::toNative(newName).constData(), RENAME_NOREPLACE) == 0
        ? 0
        : errno;
    ::close(directory);
    return code;
}

bool FinderDrawerFileActions::handleFileOperationFailure(bool encounteredPOSIXPermissionError, const Context& context,
                                                         const QString& feature)
{
    const bool sawGrant = context && context->fullDiskAccessSnapshot
        && context->fullDiskAccessSnapshot->effectiveState == FullDiskAccessEffectiveState::effective;
    if (encounteredPOSIXPermissionError && sawGrant && !context->didRecheckFailure && m_host.recheckFullDiskAccess) {
        context->didRecheckFailure = true;
        m_host.recheckFullDiskAccess(context, feature, m_host.beep);
        return true;
    }
    if (m_host.beep)
        m_host.beep();
    return false;
}

bool FinderDrawerFileActions::preflight(const QList<QUrl>& urls, const Context& context, bool passed, const char* featureKey,
                                        std::function<bool()> isStillValid, std::function<void()> again)
{
    if (passed || !requiresFullDiskAccessPermission(urls))
        return true;
    PermissionActionRequest request;
    request.context = context;
    request.featureName = featureName(featureKey);
    request.permissions = {QuaymarkPermission::fullDiskAccess()};
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen());
    request.isStillValid = std::move(isStillValid);
    request.action = std::move(again);
    if (m_host.requestPermission)
        m_host.requestPermission(std::move(request));
    return false;
}

void FinderDrawerFileActions::refreshAfter(const QList<QUrl>& folders, const QList<QUrl>& clearSelection)
{
    const bool refreshed = m_host.refreshChangedFolders && m_host.refreshChangedFolders(folders, clearSelection);
    if (!refreshed && m_host.refreshAll)
        m_host.refreshAll();
}

void FinderDrawerFileActions::duplicateURLs(const QList<QUrl>& urls, Context context, bool passed)
{
    if (urls.isEmpty())
        return;
    if (!context)
        context = PermissionActionContext::make();
    QPointer<FinderDrawerFileActions> self(this);
    if (!preflight(urls, context, passed, "permission.feature.copyApp", [urls] { return actionPathsExist(urls); },
                   [self, urls, context] {
                       if (self)
                           self->duplicateURLs(urls, context, true);
                   }))
        return;
    m_queue
        .submit([urls] {
            FinderDrawerFileOperator::Result combined;
            for (const QUrl& url : urls) {
                const QUrl item = QUrl::fromLocalFile(actionPath(url));
                const auto result = FinderDrawerFileOperator::perform({item}, actionParentFolder(item), FinderDrawerFileOperator::kCopyOperation);
                combined.didFail = combined.didFail || result.didFail;
                combined.encounteredPOSIXPermissionError = combined.encounteredPOSIXPermissionError || result.encounteredPOSIXPermissionError;
                combined.changes.append(result.changes);
                for (const QUrl& folder : result.changedFolders)
                    if (!combined.changedFolders.contains(folder))
                        combined.changedFolders.append(folder);
            }
            return combined;
        })
        .then(this, [this, urls, context](const FinderDrawerFileOperator::Result& result) {
            finishOperation(result, context, "permission.feature.copyApp", FinderDrawerUndoOperation::duplicate, actionParentFolder(urls.first()));
        });
}

void FinderDrawerFileActions::pushUndoEntry(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoOperation operation)
{
    m_undoHistory.push(changes, operation);
    if (m_host.pushUndoEntry)
        m_host.pushUndoEntry(changes, operation);
}

void FinderDrawerFileActions::finishOperation(const FinderDrawerFileOperator::Result& result, const Context& context,
                                              const char* featureKey, FinderDrawerUndoOperation operation, const QUrl& recentFolder)
{
    if (result.didFail)
        handleFileOperationFailure(result.encounteredPOSIXPermissionError, context, featureName(featureKey));
    if (!result.changes.isEmpty()) {
        pushUndoEntry(result.changes, operation);
        if (m_host.rememberRecentAccess)
            m_host.rememberRecentAccess(recentFolder, true);
    }
    refreshAfter(result.changedFolders, {});
}

void FinderDrawerFileActions::performFileOperation(const QList<QUrl>& urls, const QUrl& folder, int operation, bool selectsDestinations)
{
    const Context context = PermissionActionContext::make();
    if (m_host.performFileOperation) {
        m_host.performFileOperation(urls, folder, operation, selectsDestinations, context);
        return;
    }
    const bool moves = operation == FinderDrawerFileOperator::kMoveOperation;
    m_queue.submit([urls, folder, operation] { return FinderDrawerFileOperator::perform(urls, folder, operation); })
        .then(this, [this, context, moves, folder](const FinderDrawerFileOperator::Result& result) {
            finishOperation(result, context, moves ? "permission.feature.moveApp" : "permission.feature.copyApp",
                            moves ? FinderDrawerUndoOperation::move : FinderDrawerUndoOperation::copy, folder);
        });
}

void FinderDrawerFileActions::copyFileItems(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || !m_host.writeClipboardFiles)
        return;
    if (m_host.writeClipboardFiles(urls) && m_host.rememberRecentAccess)
        m_host.rememberRecentAccess(actionParentFolder(urls.first()), true);
}

QList<QUrl> FinderDrawerFileActions::pasteboardFileURLs() const
{
    return m_host.readClipboardFiles ? m_host.readClipboardFiles() : QList<QUrl>{};
}

void FinderDrawerFileActions::pasteItems(const QUrl& folder)
{
    const QList<QUrl> urls = pasteboardFileURLs();
    if (urls.isEmpty())
        return;
    performFileOperation(urls, folder, FinderDrawerFileOperator::kCopyOperation, true);
}

void FinderDrawerFileActions::move(const QList<QUrl>& urls, const QUrl& folder)
{
    rememberMoveTarget(folder);
    if (urls.isEmpty())
        return;
    performFileOperation(urls, folder, FinderDrawerFileOperator::kMoveOperation, false);
}

void FinderDrawerFileActions::openMoveTargetPanel(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || !m_host.openMoveTargetPanel)
        return;
    QPointer<FinderDrawerFileActions> self(this);
    m_host.openMoveTargetPanel(urls, [self](const QList<QUrl>& items, const QUrl& folder) {
        if (self)
            self->move(items, folder);
    });
}

void FinderDrawerFileActions::createFolderWithSelectedItems(const QList<FinderDrawerPreviewItem>& items, const FinderDrawerFolder& folder,
                                                            const FinderDrawerFolder& rootFolder, Context context, bool passed)
{
    const QList<QUrl> urls = actionURLsOf(items);
    if (!context)
        context = PermissionActionContext::make();
    QPointer<FinderDrawerFileActions> self(this);
    if (!preflight(urls, context, passed, "permission.feature.newFolderWithSelection", [urls] { return actionPathsExist(urls); },
                   [self, items, folder, rootFolder, context] {
                       if (self)
                           self->createFolderWithSelectedItems(items, folder, rootFolder, context, true);
                   }))
        return;
    const QString folderPath = actionPath(folder.url);
    if (urls.size() < 2 || actionIsFileSystemRoot(folder.url) || folder.id == FinderDrawerFolder::spotlightID
        || !QFileInfo(folderPath).isWritable()) {
        if (m_host.beep)
            m_host.beep();
        return;
    }
    if (m_host.protectDrawer)
        m_host.protectDrawer();
    const QUrl target = QUrl::fromLocalFile(folderPath);
    m_queue.submit([urls, target] { return FinderDrawerFileOperator::createFolderWithSelectedItems(urls, target); })
        .then(this, [this, folder, rootFolder, context](const FinderDrawerFileOperator::Result& result) {
            finishNewFolder(folder, rootFolder, context, result);
        });
}

void FinderDrawerFileActions::finishNewFolder(const FinderDrawerFolder& folder, const FinderDrawerFolder& root, const Context& context,
                                              const FinderDrawerFileOperator::Result& result)
{
    if (result.didFail)
        handleFileOperationFailure(result.encounteredPOSIXPermissionError, context,
                                   featureName("permission.feature.newFolderWithSelection"));
    if (result.changes.isEmpty()) {
        if (m_host.refreshFolder)
            m_host.refreshFolder(folder, root.id, std::nullopt, std::nullopt);
        return;
    }
    pushUndoEntry(result.changes, FinderDrawerUndoOperation::createFolderWithSelectedItems);
    if (m_host.rememberRecentAccess)
        m_host.rememberRecentAccess(folder.url, true);
    std::optional<QUrl> created;
    for (const auto& change : result.changes) {
        if (change.kind == FinderDrawerFileChange::Kind::createDirectory) {
            created = change.destination;
            break;
        }
    }
    if (m_host.protectDrawer)
        m_host.protectDrawer();
    if (m_host.refreshFolder)
        m_host.refreshFolder(folder, root.id, created, created);
}

void FinderDrawerFileActions::moveToTrash(const QList<FinderDrawerPreviewItem>& items, Context context, bool passed)
{
    const QList<QUrl> urls = actionURLsOf(items);
    if (urls.isEmpty())
        return;
    if (!context)
        context = PermissionActionContext::make();
    QPointer<FinderDrawerFileActions> self(this);
    if (!preflight(urls, context, passed, "permission.feature.moveToTrash", [urls] { return actionPathsExist(urls); },
                   [self, items, context] {
                       if (self)
                           self->moveToTrash(items, context, true);
                   }))
        return;
    auto recycler = m_deps.recycler;
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(actionPath(url));
    m_queue.submit([recycler, paths] { return recycler->recycle(paths); })
        .then(this, [this, urls, context](const platform::RecycleOutcome& outcome) {
            finishRecycle(urls, context, outcome);
        });
}

void FinderDrawerFileActions::finishRecycle(const QList<QUrl>& urls, const Context& context, const platform::RecycleOutcome& outcome)
{
    QHash<QString, QUrl> answer;
    for (const auto& [original, inTrash] : outcome.trashed)
        answer.insert(original, QUrl::fromLocalFile(inTrash));
    const QList<FinderDrawerFileChange> changes = FinderDrawerFileOperator::recycleChanges(urls, answer);
    if (!changes.isEmpty()) {
        pushUndoEntry(changes, FinderDrawerUndoOperation::moveToTrash);
        if (m_host.refreshTrashInfoSoon)
            m_host.refreshTrashInfoSoon();
        if (m_host.rememberRecentAccess)
            m_host.rememberRecentAccess(actionParentFolder(changes.first().source), true);
    }
    if (outcome.error && !handleFileOperationFailure(outcome.permissionDenied, context, featureName("permission.feature.moveToTrash"))
        && outcome.errorNumber != ENOENT && !outcome.failedPath.isEmpty())
        offerImmediateDeletion(outcome.failedPath, outcome.errorNumber);
    QList<QUrl> folders;
    QList<QUrl> sources;
    for (const auto& change : changes) {
        for (const QUrl& folder : {actionParentFolder(change.source), actionParentFolder(change.destination)}) {
            if (!folders.contains(folder))
                folders.append(folder);
        }
        sources.append(change.source);
    }
    refreshAfter(folders, sources);
}

void FinderDrawerFileActions::offerImmediateDeletion(const QString& path, int errorNumber)
{
    struct stat status {};
    const QByteArray native = NativePath::toNative(path);
    if (!m_host.showTrashRefusal || ::lstat(native.constData(), &status) != 0)
        return;
    const QString reason = errorNumber != 0 ? QString::fromLocal8Bit(::strerror(errorNumber))
                                            : QuaymarkL10n::string(QStringLiteral("finder.trash.refused.unknown"),
                                                                   QStringLiteral("The Trash could not take it."));
    QPointer<FinderDrawerFileActions> self(this);
    m_host.showTrashRefusal(QFileInfo(path).fileName(), reason, [self, path] {
        if (!self)
            return;
        const QUrl item = QUrl::fromLocalFile(path);
        self->m_queue.submit([path] { return deleteImmediately(path); }).then(self.data(), [self, item, path](int code) {
            if (!self)
                return;
            if (code != 0) {
                if (self->m_host.beep)
                    self->m_host.beep();
                // The item stays: the user is told so, and why.
                if (self->m_host.showDeletionFailure)
                    self->m_host.showDeletionFailure(QFileInfo(path).fileName(), QString::fromLocal8Bit(::strerror(code)));
            }
            self->refreshAfter({actionParentFolder(item)}, {item});
        });
    });
}

int FinderDrawerFileActions::deleteImmediately(const QString& path)
{
    // By the path's bytes; a link goes itself, never what it points at.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(NativePath::toNative(path).toStdString()), error);
    return error.value();
}

void FinderDrawerFileActions::rename(const FinderDrawerPreviewItem& item, const QString& newName, Context context, bool passed,
                                     std::function<void()> renamed, std::function<void(const QString&)> refused)
{
    if (!context)
        context = PermissionActionContext::make();
    QPointer<FinderDrawerFileActions> self(this);
    const QString path = actionPath(item.url);
    if (!preflight({item.url}, context, passed, "permission.feature.renameApp", [path] { return actionPathExists(path); },
                   [self, item, newName, context, renamed, refused] {
                       if (self)
                           self->rename(item, newName, context, true, renamed, refused);
                   }))
        return;
    if (newName.isEmpty() || newName == item.name)
        return;
    const auto tell = [this, refused, newName](const QString& reason) {
        if (refused)
            refused(reason);
        else if (m_host.showRenameRefusal)
            m_host.showRenameRefusal(newName, reason);
    };
    const auto refuse = [this, context, tell](int code) {
        handleFileOperationFailure(PermissionErrorClassifier::isPOSIXAccessDenied(code), context, featureName("permission.feature.renameApp"));
        tell(FinderDrawerFileNameRules::failureMessage(code));
    };
    if (const auto refusal = FinderDrawerFileNameRules::refusal(newName)) {
        handleFileOperationFailure(false, context, featureName("permission.feature.renameApp"));
        tell(FinderDrawerFileNameRules::message(*refusal));
        return;
    }
    if (path == QLatin1String("/")) {
        refuse(EBUSY);
        return;
    }
    const QString folder = QFileInfo(path).path();
    const QString oldName = QFileInfo(path).fileName();
    const QUrl destination = QUrl::fromLocalFile(QDir(folder).filePath(newName));
    if (actionParentFolder(destination) != actionParentFolder(item.url)) {
        refuse(EINVAL);
        return;
    }
    const QUrl oldURL = item.url;
    m_queue.submit([folder, oldName, newName] { return renameInFolder(folder, oldName, newName); })
        .then(this, [this, destination, oldURL, renamed, refuse](int code) {
            if (code != 0) {
                refuse(code);
                return;
            }
            if (m_host.rememberRecentAccess)
                m_host.rememberRecentAccess(actionParentFolder(destination), true);
            if (m_host.refreshFolderContaining)
                m_host.refreshFolderContaining(oldURL, destination);
            if (renamed)
                renamed();
        });
}

QList<FinderDrawerFileActions::ShareService> FinderDrawerFileActions::shareServices(const QList<QUrl>& urls,
                                                                                   const platform::AppBindings* bindings,
                                                                                   const QString& emailProgram)
{
    QList<ShareService> services;
    if (urls.isEmpty() || !bindings || !bindings->defaultApplicationForContentType(QStringLiteral("x-scheme-handler/mailto")))
        return services;
    const QString program = QStandardPaths::findExecutable(emailProgram);
    if (program.isEmpty())
        return services;
    QStringList arguments;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return {};
        arguments << QStringLiteral("--attach") << actionPath(url);
    }
    services.append({QuaymarkL10n::string(QStringLiteral("finder.share.email"), QStringLiteral("Email")), QStringLiteral("mail-send"),
                     arguments, program});
    return services;
}

void FinderDrawerFileActions::shareURLs(const QList<QUrl>& urls, QWidget* anchorView)
{
    if (urls.isEmpty())
        return;
    QPointer<QWidget> anchor(anchorView);
    auto bindings = m_deps.appBindings;
    const QString emailProgram = m_deps.emailProgram;
    m_queue.submit([urls, bindings, emailProgram] { return shareServices(urls, bindings.get(), emailProgram); })
        .then(this, [this, anchor](const QList<ShareService>& services) {
            FinderDrawerActionMenu menu{QuaymarkL10n::string(QStringLiteral("common.share"), QStringLiteral("Share")), {}};
            for (const ShareService& service : services) {
                FinderDrawerActionMenuItem item;
                item.title = service.title;
                // The menu may outlive the actions (it deletes itself only once closed).
                item.run = [self = QPointer(this), service] {
                    if (self)
                        self->performShare(service);
                };
                menu.items.append(std::move(item));
            }
            if (services.isEmpty()) {
                FinderDrawerActionMenuItem unavailable;
                unavailable.title = QuaymarkL10n::string(QStringLiteral("browser.share.unavailable"), QStringLiteral("No Sharing Options Available"));
                unavailable.enabled = false;
                menu.items.append(std::move(unavailable));
            }
            if (m_host.showMenu)
                m_host.showMenu(menu, anchor.data());
        });
}

void FinderDrawerFileActions::performShare(const ShareService& service)
{
    if (m_host.setExternalWindowPresentationActive)
        m_host.setExternalWindowPresentationActive(true);
    const bool started = QProcess::startDetached(service.program, service.arguments);
    Q_EMIT shareServiceStarted(service.program, service.arguments, started);
    QTimer::singleShot(sharePresentationMilliseconds, this, [this] {
        if (m_host.setExternalWindowPresentationActive)
            m_host.setExternalWindowPresentationActive(false);
    });
}

void FinderDrawerFileActions::chooseMoveTarget(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    QList<QUrl> candidates;
    for (const QUrl& folder : recentMoveTargetURLs()) {
        if (candidates.size() < maximumMoveMenuTargets && QFileInfo(actionPath(folder)).isDir())
            candidates.append(folder);
    }
    if (candidates.isEmpty()) {
        openMoveTargetPanel(urls);
        return;
    }
    FinderDrawerActionMenu menu{QuaymarkL10n::string(QStringLiteral("finder.moveTo"), QStringLiteral("Move To")), {}};
    for (const QUrl& folder : candidates) {
        FinderDrawerActionMenuItem item;
        item.title = QFileInfo(actionPath(folder)).fileName();
        // The menu may outlive the actions (it deletes itself only once closed).
        item.run = [self = QPointer(this), urls, folder] {
            if (self)
                self->move(urls, folder);
        };
        menu.items.append(std::move(item));
    }
    menu.items.append(FinderDrawerActionMenuItem::separator());
    FinderDrawerActionMenuItem other;
    other.title = QuaymarkL10n::string(QStringLiteral("finder.chooseOtherLocation"), QStringLiteral("Choose Other Location…"));
    other.run = [self = QPointer(this), urls] {
        if (self)
            self->openMoveTargetPanel(urls);
    };
    menu.items.append(std::move(other));
    if (m_host.showMenu)
        m_host.showMenu(menu, nullptr);
}

void FinderDrawerFileActions::showTagMenu(const FinderDrawerPreviewItem& item, const QStringList& currentTags)
{
    const QStringList names = FinderDrawerSystemTags::currentNames(currentTags);
    FinderDrawerActionMenu menu{QuaymarkL10n::string(QStringLiteral("finder.tags"), QStringLiteral("Tags")), {}};
    const auto addToggle = [&](const QString& title, const QString& tag, int labelNumber) {
        FinderDrawerActionMenuItem entry;
        entry.title = title;
        entry.labelNumber = labelNumber;
        entry.checked = FinderDrawerSystemTags::contains(names, tag);
        entry.run = [this, item, tag] { toggleTag(item, tag); };
        menu.items.append(std::move(entry));
    };
    for (const auto& entry : FinderDrawerSystemTags::entries()) {
        const QString shown = FinderDrawerSystemTags::displayName(entry);
        addToggle(shown, shown, entry.labelNumber);
    }
    QList<FinderDrawerTagName> custom;
    for (const auto& tag : m_deps.systemFinderTags ? m_deps.systemFinderTags() : QList<FinderDrawerTagName>{}) {
        if (!FinderDrawerSystemTags::entryNamed(tag.name))
            custom.append(tag);
    }
    for (const auto& tag : m_deps.customTagCatalog ? m_deps.customTagCatalog() : QList<FinderDrawerTagName>{}) {
        if (!FinderDrawerSystemTags::entryNamed(tag.name))
            custom.append(tag);
    }
    custom = FinderDrawerSystemTags::unique(custom);
    if (!custom.isEmpty()) {
        menu.items.append(FinderDrawerActionMenuItem::separator());
        for (const auto& tag : custom)
            addToggle(tag.name, tag.name, tag.labelNumber);
    }
    menu.items.append(FinderDrawerActionMenuItem::separator());
    FinderDrawerActionMenuItem newTag;
    newTag.title = QuaymarkL10n::string(QStringLiteral("finder.tag.new"), QStringLiteral("New Tag"));
    newTag.run = [this, item, names] {
        if (m_host.addCustomTag)
            m_host.addCustomTag(item, names);
    };
    menu.items.append(std::move(newTag));
    FinderDrawerActionMenuItem manage;
    manage.title = QuaymarkL10n::string(QStringLiteral("finder.tag.manage"), QStringLiteral("Manage Tags"));
    manage.run = [this] {
        if (m_host.manageCustomTags)
            m_host.manageCustomTags();
    };
    menu.items.append(std::move(manage));
    if (m_host.showMenu)
        m_host.showMenu(menu, nullptr);
}

int FinderDrawerFileActions::labelNumberForTag(const QString& tag) const
{
    return FinderDrawerSystemTags::labelNumber(tag, m_deps.customTagCatalog ? m_deps.customTagCatalog() : QList<FinderDrawerTagName>{},
                                               m_deps.systemFinderTags ? m_deps.systemFinderTags() : QList<FinderDrawerTagName>{});
}

void FinderDrawerFileActions::setTags(const FinderDrawerPreviewItem& item, const QStringList& tags)
{
    const QStringList clean = FinderDrawerSystemTags::currentNames(tags);
    editTags(item, [clean](const QStringList&) { return clean; });
}

void FinderDrawerFileActions::toggleTag(const FinderDrawerPreviewItem& item, const QString& tag)
{
    const QString name = FinderDrawerSystemTags::cleanName(tag);
    editTags(item, [name](const QStringList& current) {
        return FinderDrawerSystemTags::toggled(name, FinderDrawerSystemTags::currentNames(current));
    });
}

void FinderDrawerFileActions::applyCreatedTag(const FinderDrawerPreviewItem& item, const QString& name, int labelNumber)
{
    const QString clean = FinderDrawerSystemTags::cleanName(name);
    if (clean.isEmpty())
        return;
    editTags(item, [clean, labelNumber](const QStringList& current) {
        return FinderDrawerSystemTags::withCreatedTag(FinderDrawerSystemTags::currentNames(current), clean, labelNumber);
    });
}

void FinderDrawerFileActions::editTags(const FinderDrawerPreviewItem& item, FinderDrawerTagAttribute::Edit edit, Context context,
                                       bool passed)
{
    if (!context)
        context = PermissionActionContext::make();
    const QUrl url = item.url;
    const QString path = actionPath(url);
    QPointer<FinderDrawerFileActions> self(this);
    if (!preflight({url}, context, passed, "permission.feature.editAppTags", [path] { return actionPathExists(path); },
                   [self, item, edit, context] {
                       if (self)
                           self->editTags(item, edit, context, true);
                   }))
        return;
    FinderDrawerTagWriter& writer = m_deps.tagWriter ? *m_deps.tagWriter : FinderDrawerTagWriter::shared();
    writer.editValues(path, std::move(edit), [self, url, context](FinderDrawerTagWriter::WriteOutcome outcome) {
        if (!self)
            return;
        if (outcome.error != 0) {
            self->handleFileOperationFailure(PermissionErrorClassifier::isPOSIXAccessDenied(outcome.error), context,
                                             featureName("permission.feature.editAppTags"));
            return;
        }
        if (self->m_host.rememberRecentAccess)
            self->m_host.rememberRecentAccess(url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash), true);
        if (self->m_host.refreshFolderContaining)
            self->m_host.refreshFolderContaining(url, url);
    });
}

void FinderDrawerFileActions::copyPaths(const QList<QUrl>& urls)
{
    // The paths' bytes as the plain text and each as a percent-encoded URI: a name that is not
    // UTF-8 is copied as it is on disk, never as its display form.
    if (m_host.setClipboardData) {
        QByteArray plain;
        QByteArray uris;
        for (const QUrl& url : urls) {
            if (!plain.isEmpty())
                plain += '\n';
            if (url.isLocalFile()) {
                plain += NativePath::toNative(url.toLocalFile());
                uris += NativePath::externalFileUri(url.toLocalFile()) + "\r\n";
            } else {
                plain += url.toString().toUtf8();
                uris += url.toEncoded() + "\r\n";
            }
        }
        m_host.setClipboardData({{QStringLiteral("text/plain"), plain}, {QStringLiteral("text/uri-list"), uris}});
        return;
    }
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    if (m_host.setClipboardText)
        m_host.setClipboardText(paths.join(QLatin1Char('\n')));
}

} // namespace quaymark
