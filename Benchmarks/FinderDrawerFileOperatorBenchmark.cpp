// The drawer's file operator on 1,000 files of 10 KiB: copying them into a fresh folder against a
// plain loop of exclusive opens and copy_file_range over the same files in the same run, and
// replaying 1,000 recorded moves as undo and redo through the drawer's flow, from the request on
// the main thread until the result is filed there.

#include "Services/Finder/Operations/FinderDrawerFileOperationFlow.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;

namespace {

constexpr int kFileCount = 1000;
constexpr int kFileBytes = 10 * 1024;

struct SourceFiles {
    QTemporaryDir root;
    QString folder;
    QList<QUrl> urls;
    QStringList paths;

    SourceFiles()
    {
        folder = root.filePath(QStringLiteral("source"));
        QDir().mkpath(folder);
        const QByteArray content(kFileBytes, 'q');
        for (int index = 0; index < kFileCount; ++index) {
            const QString path = folder + QStringLiteral("/file-%1.bin").arg(index);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(content);
            paths.append(path);
            urls.append(QUrl::fromLocalFile(path));
        }
    }
};

SourceFiles& sources()
{
    static SourceFiles files;
    return files;
}

// The loop the operator is held to: an exclusive create and copy_file_range for each file.
void plainCopy(const QStringList& paths, const QString& target)
{
    for (const QString& path : paths) {
        const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const QByteArray destination = QFile::encodeName(target + QLatin1Char('/') + QFileInfo(path).fileName());
        const int out = ::open(destination.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (in >= 0 && out >= 0) {
            while (::copy_file_range(in, nullptr, out, nullptr, 1 << 20, 0) > 0) {
            }
        }
        if (in >= 0)
            ::close(in);
        if (out >= 0)
            ::close(out);
    }
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CopyThousandFilesAgainstPlainLoop(benchmark::State& bench)
{
    SourceFiles& files = sources();
    double operatorTotal = 0;
    double plainTotal = 0;
    int failures = 0;
    int round = 0;
    for (auto _ : bench) {
        const QString plainTarget = files.root.filePath(QStringLiteral("plain-%1").arg(round));
        const QString operatorTarget = files.root.filePath(QStringLiteral("operator-%1").arg(round));
        ++round;
        QDir().mkpath(plainTarget);
        QDir().mkpath(operatorTarget);
        const double plain = secondsOf([&] { plainCopy(files.paths, plainTarget); });
        FinderDrawerFileOperator::Result result;
        const double copied = secondsOf([&] {
            result = FinderDrawerFileOperator::perform(files.urls, QUrl::fromLocalFile(operatorTarget), FinderDrawerFileOperator::kCopyOperation);
        });
        failures += result.didFail ? 1 : 0;
        operatorTotal += copied;
        plainTotal += plain;
        bench.SetIterationTime(copied);
        QDir(plainTarget).removeRecursively();
        QDir(operatorTarget).removeRecursively();
    }
    bench.counters["operator_ms"] = operatorTotal / round * 1000.0;
    bench.counters["plain_ms"] = plainTotal / round * 1000.0;
    bench.counters["ratio"] = plainTotal > 0 ? operatorTotal / plainTotal : -1;
    bench.counters["failures"] = failures;
}
BENCHMARK(BM_CopyThousandFilesAgainstPlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void waitForReplay(const FinderDrawerFileOperationFlow& flow)
{
    while (flow.history().isApplyingUndoRedo)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_ReplayThousandMovesOffTheMainThread(benchmark::State& bench)
{
    QTemporaryDir root;
    const QString from = root.filePath(QStringLiteral("from"));
    const QString to = root.filePath(QStringLiteral("to"));
    QDir().mkpath(from);
    QDir().mkpath(to);
    QList<FinderDrawerFileChange> changes;
    for (int index = 0; index < kFileCount; ++index) {
        const QString name = QStringLiteral("item-%1.txt").arg(index);
        QFile file(to + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        changes.append({FinderDrawerFileChange::Kind::move, QUrl::fromLocalFile(from + QLatin1Char('/') + name),
                        QUrl::fromLocalFile(to + QLatin1Char('/') + name), std::nullopt});
    }
    FinderDrawerUndoHistory history;
    history.push(changes, FinderDrawerUndoOperation::move);
    FinderDrawerFileOperationFlow flow(history, {});
    double worst = 0;
    qsizetype replayed = 0;
    bool undo = true;
    for (auto _ : bench) {
        const double seconds = secondsOf([&] {
            undo ? flow.undoLastFileOperation() : flow.redoLastFileOperation();
            waitForReplay(flow);
        });
        const auto& landed = undo ? history.redoStack() : history.undoStack();
        replayed = landed.isEmpty() ? 0 : landed.last().changes.size();
        undo = !undo;
        worst = std::max(worst, seconds);
        bench.SetIterationTime(seconds);
    }
    bench.counters["replayed"] = double(replayed);
    bench.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_ReplayThousandMovesOffTheMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
