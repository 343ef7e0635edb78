// A full read of the four assistants' conversation lists, 2,000 sessions in all (500 each, in 25
// folders), as the central state's background reads make it. The files are written once; each
// iteration reads every list afresh, with the readers' caches as warm as after the previous
// refresh.

#include "App/Conversations/AssistantConversationReaders.hpp"
#include "App/Conversations/DemoAssistantHome.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <unistd.h>

using namespace quaymark;

namespace {

DemoAssistantHome::Content manySessions(int perAssistant)
{
    const auto threads = [perAssistant](const char* prefix) {
        QList<DemoAssistantHome::Thread> list;
        for (int i = 0; i < perAssistant; ++i) {
            DemoAssistantHome::Thread thread;
            thread.id = QStringLiteral("%1-%2").arg(QString::fromLatin1(prefix)).arg(i);
            thread.title = QStringLiteral("Conversation %1 about the refresh loop").arg(i);
            thread.minutesAgo = i * 7; // spread over the last few days
            thread.project = QStringLiteral("/home/demo/Projects/Project %1").arg(i % 25);
            thread.unread = i % 9 == 0;
            list.append(thread);
        }
        return list;
    };
    return {threads("dived"), threads("claude"), threads("dsh"), threads("workbuddy")};
}

void BM_AssistantConversationSnapshot(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!DemoAssistantHome::write(home, now, getpid(), manySessions(500))) {
        state.SkipWithError("the sessions could not be written");
        return;
    }
    AssistantConversationReaders::Options options;
    options.home = home;
    options.cacheFolder = folder.filePath(QStringLiteral("caches"));
    const AssistantConversationReaders readers(std::move(options));
    using Assistant = ConversationsSeam::Assistant;
    ConversationsSeam::ReadInputs inputs;
    inputs.viewedUntil = now;
    inputs.processLaunchDate = now.addSecs(-3600);
    qsizetype threads = 0;
    for (auto _ : state) {
        threads = 0;
        for (const Assistant assistant : {Assistant::Dived, Assistant::Claude, Assistant::WorkBuddy, Assistant::DSH}) {
            const QList<DivedSidebarProjectInfo> projects = readers.snapshot(assistant, inputs);
            for (const DivedSidebarProjectInfo& project : projects)
                threads += project.threads.size();
            benchmark::DoNotOptimize(projects);
        }
    }
    state.counters["threads"] = double(threads);
}
BENCHMARK(BM_AssistantConversationSnapshot)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
