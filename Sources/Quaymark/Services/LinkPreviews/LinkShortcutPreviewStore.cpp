#include "Services/LinkPreviews/LinkShortcutPreviewStore.hpp"

#include "Files/DirectoryListing.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/LinkPreviews/LinkShortcutPreview.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Shortcuts/ShortcutLocalFile.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <limits>
#include <vector>

namespace quaymark {

namespace {
LinkShortcutPreviewStore* g_linkShortcutPreviewStore = nullptr;
}

LinkShortcutPreviewStore::LinkShortcutPreviewStore(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.linkPreviews")))
{
}

LinkShortcutPreviewStore::~LinkShortcutPreviewStore()
{
    if (g_linkShortcutPreviewStore == this)
        g_linkShortcutPreviewStore = nullptr;
    m_queue.reset();
}

LinkShortcutPreviewStore* LinkShortcutPreviewStore::shared()
{
    return g_linkShortcutPreviewStore;
}

void LinkShortcutPreviewStore::installShared(LinkShortcutPreviewStore* store)
{
    g_linkShortcutPreviewStore = store;
}

std::optional<LinkPreviewContent> LinkShortcutPreviewStore::content(const QUuid& shortcutID) const
{
    const auto found = m_contents.constFind(shortcutID);
    if (found == m_contents.constEnd())
        return std::nullopt;
    return *found;
}

int LinkShortcutPreviewStore::cardCount(const QUuid& shortcutID) const
{
    const auto found = content(shortcutID);
    return found ? found->cardCount() : 0;
}

ScreenRecordingEffectiveState LinkShortcutPreviewStore::screenRecordingState() const
{
    return m_environment.screenRecording ? m_environment.screenRecording() : ScreenRecordingEffectiveState::effective;
}

void LinkShortcutPreviewStore::load(const ShortcutItem& shortcut)
{
    const QUuid id = shortcut.id;
    if (screenRecordingState() != ScreenRecordingEffectiveState::effective) {
        set(LinkPreviewContent::of(LinkPreviewContent::Kind::needsScreenRecording), id);
        return;
    }
    const std::optional<QUrl> local =
        m_environment.home.isEmpty() ? localFileURL(shortcut) : localFileURL(shortcut, m_environment.home);
    if (!local) {
        if (!m_environment.handlers) {
            set(LinkPreviewContent::of(LinkPreviewContent::Kind::missing), id);
            return;
        }
        m_environment.handlers->lookUpHandler(shortcut, [weak = QPointer<LinkShortcutPreviewStore>(this), id](std::optional<QUrl> handler) {
            if (weak)
                weak->set(handler ? LinkPreviewContent::app(*handler) : LinkPreviewContent::of(LinkPreviewContent::Kind::missing), id);
        });
        return;
    }
    const QString path = local->toLocalFile();
    const bool fullDiskAccess =
        m_environment.fullDiskAccess && m_environment.fullDiskAccess() == FullDiskAccessEffectiveState::effective;
    if (!canRead(path, m_environment.home, fullDiskAccess)) {
        set(LinkPreviewContent::of(LinkPreviewContent::Kind::needsPermission), id);
        return;
    }
    // Nothing is stored until the read ends: an earlier answer stays in view meanwhile.
    m_queue->async([path, id, weak = QPointer<LinkShortcutPreviewStore>(this)] {
        LinkPreviewContent content = readContent(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, id, content = std::move(content)] {
                if (weak)
                    weak->set(content, id);
            },
            Qt::QueuedConnection);
    });
}

void LinkShortcutPreviewStore::waitForReads()
{
    m_queue->waitUntilIdle();
}

void LinkShortcutPreviewStore::set(const LinkPreviewContent& content, const QUuid& shortcutID)
{
    const auto found = m_contents.find(shortcutID);
    if (found != m_contents.end() && *found == content)
        return;
    if (found == m_contents.end()) {
        if (m_order.size() >= maximumEntries)
            m_contents.remove(m_order.takeFirst());
        m_order.append(shortcutID);
    }
    m_contents.insert(shortcutID, content);
    Q_EMIT contentsChanged(shortcutID);
    if (m_environment.requestFrameReconcile)
        m_environment.requestFrameReconcile();
}

LinkPreviewContent LinkShortcutPreviewStore::readContent(const QString& path)
{
    using Kind = LinkPreviewContent::Kind;
    const std::optional<platform::DirectoryEntry> target = platform::DirectoryListing::entry(path);
    if (!target)
        return LinkPreviewContent::of(Kind::missing);
    const bool isDirectory = target->isDirectory || (target->isSymbolicLink && target->linkTargetIsDirectory);
    if (!isDirectory || FinderDrawerLinkMode::isPackage(path))
        return LinkPreviewContent::file(QUrl::fromLocalFile(path));
    const auto entries = platform::DirectoryListing::list(path, maximumListedEntries);
    if (!entries)
        return LinkPreviewContent::of(Kind::needsPermission);

    struct Candidate {
        qsizetype index;
        qint64 modified; // milliseconds since 1970; the smallest value when undated
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(entries->size()));
    for (qsizetype i = 0; i < entries->size(); ++i) {
        const platform::DirectoryEntry& entry = entries->at(i);
        if (entry.name.startsWith(QLatin1Char('.')))
            continue;
        const auto& modified = entry.modifiedAt;
        candidates.push_back({i, modified && modified->isValid() ? modified->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min()});
    }
    if (candidates.empty())
        return LinkPreviewContent::of(Kind::empty);
    // Newest first; equal dates keep the listing's order.
    const auto newer = [](const Candidate& a, const Candidate& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.index < b.index;
    };
    const auto kept = std::min<size_t>(candidates.size(), maximumItems);
    std::partial_sort(candidates.begin(), candidates.begin() + qsizetype(kept), candidates.end(), newer);
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    QList<QUrl> urls;
    for (size_t i = 0; i < kept; ++i)
        urls.append(QUrl::fromLocalFile(folder + entries->at(candidates[i].index).name));
    return LinkPreviewContent::items(std::move(urls));
}

bool LinkShortcutPreviewStore::canRead(const QString& path, const QString& home, bool fullDiskAccessEffective)
{
    if (fullDiskAccessEffective)
        return true;
    const QString standardized = QDir::cleanPath(path);
    QStringList protectedPaths;
    const QString homeFolder = QDir::cleanPath(home);
    if (!home.isEmpty()) {
        for (const char* name : {"Desktop", "Documents", "Downloads", "Library/Mobile Documents", "Library/CloudStorage"})
            protectedPaths.append(homeFolder + QLatin1Char('/') + QLatin1String(name));
    }
    protectedPaths.append(QStringLiteral("/Volumes"));
    for (const QString& location : protectedPaths) {
        if (standardized == location || standardized.startsWith(location + QLatin1Char('/')))
            return false;
    }
    return true;
}

void LinkShortcutPreviewStore::requestPermission(const ShortcutItem& shortcut)
{
    PermissionFlowCoordinator* flow = m_environment.permissionFlow.data();
    if (!flow)
        return;
    PermissionActionRequest request;
    request.featureName = QuaymarkL10n::string(QStringLiteral("permission.feature.linkPreview"), QStringLiteral("Preview"));
    request.permissions = {QuaymarkPermission::fullDiskAccess()};
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    if (m_environment.presentationContext)
        request.presentationContext = m_environment.presentationContext();
    request.action = [weak = QPointer<LinkShortcutPreviewStore>(this), shortcut] {
        if (weak)
            weak->load(shortcut);
    };
    flow->setPendingRequest(std::move(request));
    flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

void LinkShortcutPreviewStore::requestScreenRecording(const ShortcutItem& shortcut)
{
    if (!m_environment.requestScreenRecording)
        return;
    m_environment.requestScreenRecording(
        QuaymarkL10n::string(QStringLiteral("feature.windowPreviews"), QStringLiteral("Window Previews")),
        [weak = QPointer<LinkShortcutPreviewStore>(this), shortcut] {
            if (weak)
                weak->load(shortcut);
        });
}

} // namespace quaymark
