#include "App/Conversations/AssistantConversationReaders.hpp"

#include "App/Conversations/DemoAssistantHome.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QPointer>

#include <mutex>

namespace quaymark {

namespace {

const Clock& clockOf(const AssistantConversationReaders::Options& options)
{
    return options.clock ? *options.clock : SystemClock::shared();
}

DivedSidebarService makeDived(const AssistantConversationReaders::Options& options)
{
    dived::ServiceEnvironment environment;
    environment.homeFolder = options.home;
    environment.cacheFolder = options.cacheFolder;
    environment.clock = &clockOf(options);
    return DivedSidebarService(QDir(options.home).filePath(QStringLiteral(".dived")), std::nullopt,
                               DivedSidebarService::defaultBusyTimeoutMilliseconds, std::move(environment));
}

int queueIndex(ConversationsSeam::Assistant assistant)
{
    return static_cast<int>(assistant);
}

} // namespace

// The preparation runs once, on whichever queue reads first; the others wait for it.
struct AssistantConversationReaders::Prepared {
    std::once_flag once;
    std::function<void()> prepare;
};

AssistantConversationReaders::AssistantConversationReaders(Options options)
    : m_home(options.home)
    , m_readers{makeDived(options), ClaudeSessionService::forHome(options.home, &clockOf(options)),
                DSHSessionService::forHome(options.home, clockOf(options)), WorkBuddySessionService::forHome(options.home)}
    , m_prepared(std::make_shared<Prepared>())
{
    m_prepared->prepare = std::move(options.prepare);
    static const char* const labels[] = {"Quaymark.DivedSidebar", "Quaymark.ClaudeSessions", "Quaymark.WorkBuddySessions",
                                         "Quaymark.DSHSessions"};
    for (int i = 0; i < 4; ++i)
        m_queues[i] = std::make_unique<SerialQueue>(QString::fromLatin1(labels[i]));
}

AssistantConversationReaders::~AssistantConversationReaders() = default;

std::shared_ptr<AssistantConversationReaders> AssistantConversationReaders::forPlatform(const platform::Platform& platform,
                                                                                      const QuaymarkFolders& folders,
                                                                                      const Clock& clock)
{
    Options options;
    options.clock = &clock;
    if (dynamic_cast<const platform::SimulatedWorkspace*>(platform.workspace.get())) {
        options.home = folders.demoHomeFolder();
        options.cacheFolder = folders.demoCachesFolder();
        options.prepare = [home = options.home, now = clock.now()] {
            (void)DemoAssistantHome::write(home, now, QCoreApplication::applicationPid());
        };
    } else {
        options.home = QDir::homePath();
    }
    return std::make_shared<AssistantConversationReaders>(std::move(options));
}

void AssistantConversationReaders::read(Assistant assistant, const ReadInputs& inputs, Done done)
{
    // The job holds copies of the readers (values sharing their caches), never `this`.
    auto readers = std::make_shared<const Readers>(m_readers);
    m_queues[queueIndex(assistant)]->async([prepared = m_prepared, readers, assistant, inputs, done = std::move(done)]() mutable {
        std::call_once(prepared->once, [&] {
            if (prepared->prepare)
                prepared->prepare();
        });
        QList<DivedSidebarProjectInfo> projects = readers->snapshot(assistant, inputs);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), projects = std::move(projects)]() mutable {
                if (done)
                    done(std::move(projects));
            },
            Qt::QueuedConnection);
    });
}

QList<DivedSidebarProjectInfo> AssistantConversationReaders::Readers::snapshot(Assistant assistant,
                                                                                   const ReadInputs& inputs) const
{
    switch (assistant) {
    // Rollout logs answer for the Dived threads the process registry does not name.
    case Assistant::Dived: return dived.snapshot(true);
    case Assistant::Claude: return claude.snapshot(inputs.viewedUntil.value_or(QDateTime()));
    case Assistant::WorkBuddy: return workBuddy.snapshot();
    case Assistant::DSH: return dsh.snapshot(inputs.processLaunchDate);
    }
    return {};
}

} // namespace quaymark
