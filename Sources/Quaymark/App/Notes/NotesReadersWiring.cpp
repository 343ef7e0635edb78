#include "App/Notes/NotesReadersWiring.hpp"

#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "App/Notes/DemoNotionHome.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Platform.hpp"
#include "Services/Notes/Notion/NotionAppSession.hpp"
#include "Services/Notes/Notion/NotionSidebarService.hpp"
#include "Stores/Notes/NotionSidebarStore.hpp"

#include <QDateTime>
#include <QDir>
#include <QMutex>

#include <mutex>

namespace quaymark::NotesReadersWiring {

namespace {

struct NotionFactoryHolder {
    QMutex lock;
    NotionFactory factory;
    std::function<std::optional<qint32>()> runningProcess;
};

NotionFactoryHolder& notionFactoryHolder()
{
    static NotionFactoryHolder holder;
    return holder;
}

// The preview cards know a note by its id and account: the source is the Notion running now.
class NotionPreviewNoteReader final : public ConversationPreviewNoteReader {
public:
    std::optional<QString> excerpt(const ConversationPreviewNote& note) override
    {
        std::shared_ptr<NotionSidebarService> reader;
        {
            QMutexLocker locker(&m_lock);
            if (!m_reader)
                m_reader = makeNotionReader();
            reader = m_reader;
        }
        std::function<std::optional<qint32>()> running;
        {
            NotionFactoryHolder& holder = notionFactoryHolder();
            QMutexLocker locker(&holder.lock);
            running = holder.runningProcess;
        }
        const std::optional<qint32> pid = running ? running() : std::nullopt;
        if (!reader || !pid)
            return std::nullopt;
        return reader->currentExcerptNow(*pid, note.id, note.userID);
    }

private:
    QMutex m_lock;
    std::shared_ptr<NotionSidebarService> m_reader;
};

} // namespace

QString notionDirectory(const platform::Platform& platform, const QuaymarkFolders& folders)
{
    if (RemoteFaviconAccess::isSimulatedDesktop(platform))
        return DemoNotionHome::directory(folders.demoHomeFolder());
    return NotionSidebarStoreRegistry::Roots::forUser().notionDirectory;
}

void installNotionReader(NotionSidebarStoreRegistry* registry, const platform::Platform& platform,
                         const QuaymarkFolders& folders, const Clock& clock, QObject* owner)
{
    if (!platform.workspace)
        return;
    auto* session = new NotionAppSession(*platform.workspace, owner);
    NotionSidebarService::Options options;
    options.directory = notionDirectory(platform, folders);
    options.session = session->session();
    options.opener = NotionAppSession::openerOf(*platform.workspace);
    if (RemoteFaviconAccess::isSimulatedDesktop(platform)) {
        // Written once, by whichever reader reads first; the others wait for it.
        auto once = std::make_shared<std::once_flag>();
        options.prepare = [once, home = folders.demoHomeFolder(), now = clock.now()] {
            std::call_once(*once, [&] { (void)DemoNotionHome::write(home, now); });
        };
    }
    NotionFactoryHolder& holder = notionFactoryHolder();
    {
        QMutexLocker locker(&holder.lock);
        holder.factory = [options] { return std::make_shared<NotionSidebarService>(options); };
        holder.runningProcess = session->runningProcess();
    }
    if (registry) {
        registry->setReaderFactory(false, [options](const QString& root) -> std::shared_ptr<NotionSidebarReading> {
            NotionSidebarService::Options rooted = options;
            if (!root.isEmpty())
                rooted.directory = root;
            return std::make_shared<NotionSidebarService>(std::move(rooted));
        });
    }
    QObject::connect(session, &QObject::destroyed, session, [] {
        NotionFactoryHolder& holder = notionFactoryHolder();
        QMutexLocker locker(&holder.lock);
        holder.factory = nullptr;
        holder.runningProcess = nullptr;
    });
}

std::shared_ptr<NotionSidebarService> makeNotionReader()
{
    NotionFactoryHolder& holder = notionFactoryHolder();
    NotionFactory factory;
    {
        QMutexLocker locker(&holder.lock);
        factory = holder.factory;
    }
    return factory ? factory() : nullptr;
}

std::shared_ptr<ConversationPreviewNoteReader> notionPreviewReader()
{
    return std::make_shared<NotionPreviewNoteReader>();
}

} // namespace quaymark::NotesReadersWiring
