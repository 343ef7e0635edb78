// An open-items scan over a /proc tree of 80 processes, each holding 40 descriptors (documents,
// sockets, pipes, a folder), as the service runs it off the main thread.

#include "Files/ProcOpenFiles.hpp"
#include "Foundation/Clock.hpp"
#include "Services/Shortcuts/OpenItemsService.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace quaymark;

namespace {

constexpr int kScannedProcesses = 80;
constexpr int kDescriptorsPerProcess = 40;

struct FakeProc {
    QTemporaryDir root;
    QList<qint32> pids;
    FakeProc()
    {
        const QString files = root.filePath("files");
        QDir().mkpath(files);
        for (int pid = 1000; pid < 1000 + kScannedProcesses; ++pid) {
            const QString folder = root.filePath(QStringLiteral("proc/%1").arg(pid));
            QDir().mkpath(folder + "/fd");
            QFile status(folder + "/status");
            if (status.open(QIODevice::WriteOnly))
                status.write(QStringLiteral("Name:\tapp\nPPid:\t1\nUid:\t%1\t%1\t%1\t%1\n").arg(::geteuid()).toUtf8());
            for (int fd = 0; fd < kDescriptorsPerProcess; ++fd) {
                QString target;
                switch (fd % 4) {
                case 0: target = QStringLiteral("socket:[%1]").arg(pid * 100 + fd); break;
                case 1: target = QStringLiteral("pipe:[%1]").arg(pid * 100 + fd); break;
                case 2: target = files; break;
                default: {
                    target = files + QStringLiteral("/doc-%1-%2.txt").arg(pid).arg(fd);
                    QFile document(target);
                    (void)document.open(QIODevice::WriteOnly);
                }
                }
                if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder + "/fd/" + QString::number(fd)).constData()) != 0)
                    qFatal("cannot link the open file %d", fd);
            }
            pids.append(pid);
        }
    }
};

FakeProc& fakeProc()
{
    static FakeProc tree;
    return tree;
}

// The whole scan as the service runs it: started on the main thread, read on its queue, published back.
void BM_OpenItemsScan(benchmark::State& state)
{
    FakeProc& tree = fakeProc();
    OpenItemsService::Readers readers = OpenItemsService::procReaders(nullptr, tree.root.filePath("proc"));
    readers.documentProcesses = [&tree] { return tree.pids; };
    ManualClock clock;
    OpenItemsService service(std::move(readers), clock);
    for (auto _ : state) {
        clock.advance(seconds(3));
        service.refreshIfNeeded(true);
        service.waitForScan();
        while (service.isScanning())
            QCoreApplication::processEvents();
        if (service.openPaths().size() != kScannedProcesses * kDescriptorsPerProcess / 4)
            state.SkipWithError("not every document found");
    }
    state.SetItemsProcessed(state.iterations() * kScannedProcesses);
}
BENCHMARK(BM_OpenItemsScan)->Unit(benchmark::kMillisecond);

} // namespace
