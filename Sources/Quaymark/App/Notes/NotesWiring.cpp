#include "App/Notes/NotesWiring.hpp"

#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Platform.hpp"
#include "Services/Notes/Icons/NotionSidebarIconTransport.hpp"
#include "Services/Notes/Icons/NotionSidebarImageCache.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"

#include <QDir>

namespace quaymark {

NotesWiring* NotesWiring::install(QObject* delegate, const Inputs& inputs)
{
    return new NotesWiring(delegate, inputs);
}

NotesWiring* NotesWiring::of(const QObject* delegate)
{
    return delegate ? delegate->findChild<NotesWiring*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

NotesWiring::NotesWiring(QObject* delegate, const Inputs& inputs)
    : QObject(delegate)
{
    const bool simulated = RemoteFaviconAccess::isSimulatedDesktop(*inputs.platform);
    NotionSidebarStoreRegistry::Roots roots;
    if (simulated) {
        m_home = inputs.folders->demoHomeFolder();
        roots = NotionSidebarStoreRegistry::Roots::underConfigFolder(QDir(m_home).filePath(QStringLiteral(".config")));
    } else {
        m_home = QDir::homePath();
        roots = NotionSidebarStoreRegistry::Roots::forUser();
    }
    m_registry = new NotionSidebarStoreRegistry(*inputs.scheduler, inputs.platform->fileEvents, std::move(roots), this);
    m_registry->makeCurrent();

    // Note icons come from the web only while the user allows network access (and, on the
    // simulated desktop, allows it there too).
    NotionSidebarImageCache::Options icons;
    icons.downloads = std::make_shared<NotionSidebarIconTransport>();
    icons.clock = &inputs.scheduler->clock();
    icons.networkAccessEnabled = [configuration = inputs.configuration, simulated] {
        return configuration && RemoteFaviconAccess::isAllowed(*configuration, simulated);
    };
    m_icons = std::make_unique<NotionSidebarImageCache>(std::move(icons));
    NotionSidebarImageCache::installShared(m_icons.get());

    NotionSidebarSection::environment().permissionFlow = inputs.permissionFlow;
}

NotesWiring::~NotesWiring() = default;

void NotesWiring::registerReaderFactory(bool obsidian, NotionSidebarStoreRegistry::ReaderFactory factory)
{
    m_registry->setReaderFactory(obsidian, std::move(factory));
}

} // namespace quaymark
