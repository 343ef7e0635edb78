// Trash and Put Back of 1,000 files against the same files renamed to another folder and back in
// the same run (goal: within 2x of the plain renames). Both sides move each file there and back;
// the Trash also writes and removes an information file per file. Put Back runs as the drawer's
// undo of a Trash replays it: one item at a time, the folders they share held for the run.

#include "Files/HeldFolders.hpp"
#include "Freedesktop/FreedesktopTrash.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace quaymark;

namespace {

constexpr int trashFileCount = 1000;

struct TrashBenchFolder {
    QTemporaryDir root;
    QStringList files;

    TrashBenchFolder()
    {
        QDir().mkpath(root.filePath(QStringLiteral("work")));
        QDir().mkpath(root.filePath(QStringLiteral("aside")));
        for (int i = 0; i < trashFileCount; ++i) {
            const QString path = root.filePath(QStringLiteral("work/file-%1.txt").arg(i));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
            files.append(path);
        }
    }
    platform::FreedesktopTrash trash() const
    {
        return platform::FreedesktopTrash({root.filePath(QStringLiteral("data/Trash")), ::getuid()});
    }
};

void BM_PlainRenamesThereAndBack(benchmark::State& state)
{
    TrashBenchFolder folder;
    QList<std::pair<QByteArray, QByteArray>> names;
    for (const QString& file : folder.files)
        names.append({QFile::encodeName(file), QFile::encodeName(folder.root.filePath(QStringLiteral("aside/")) + QFileInfo(file).fileName())});
    for (auto _ : state) {
        for (const auto& [from, to] : names)
            std::rename(from.constData(), to.constData());
        for (const auto& [from, to] : names)
            std::rename(to.constData(), from.constData());
    }
    state.SetItemsProcessed(state.iterations() * trashFileCount);
}
BENCHMARK(BM_PlainRenamesThereAndBack)->Unit(benchmark::kMillisecond);

void BM_TrashAndPutBack(benchmark::State& state)
{
    TrashBenchFolder folder;
    platform::FreedesktopTrash trash = folder.trash();
    for (auto _ : state) {
        const platform::RecycleOutcome outcome = trash.recycle(folder.files);
        platform::HeldFolders heldFolders;
        for (const auto& [original, inTrash] : outcome.trashed)
            benchmark::DoNotOptimize(trash.putBackWith(inTrash, heldFolders));
        if (outcome.trashed.size() != trashFileCount)
            state.SkipWithError("not every file reached the Trash");
    }
    state.SetItemsProcessed(state.iterations() * trashFileCount);
}
BENCHMARK(BM_TrashAndPutBack)->Unit(benchmark::kMillisecond);

} // namespace
