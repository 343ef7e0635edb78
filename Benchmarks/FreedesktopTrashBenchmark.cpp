// Trash and Put Back of 1,000 files against the same files renamed to another folder and back in
// the same iterations. Both sides move each file there and back;
// the Trash also writes and removes an information file per file. Put Back runs as the drawer's
// undo of a Trash replays it: the whole run in one batch, which the Trash, like the Trash call
// itself, spreads over a few pool threads beside the caller. The one-at-a-time figure puts each
// item back by itself. The by-hand figure is the least one thread does for the same files: the
// same system calls, every folder open beforehand, no checks. On ext4 without a journal a new
// inode skips those freed in the last minutes, so both Trash figures grow with the runs before:
// compare figures of one run.

#include "Support/FloorRatio.hpp"
#include "Files/HeldFolders.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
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

// Each file's path and its name in the folder aside.
QList<std::pair<QByteArray, QByteArray>> renamesAside(const TrashBenchFolder& folder)
{
    QList<std::pair<QByteArray, QByteArray>> names;
    for (const QString& file : folder.files)
        names.append({QFile::encodeName(file), QFile::encodeName(folder.root.filePath(QStringLiteral("aside/")) + QFileInfo(file).fileName())});
    return names;
}

// The floor: every file renamed aside and back; the renames that failed.
int renameThereAndBack(const QList<std::pair<QByteArray, QByteArray>>& names)
{
    int failed = 0;
    for (const auto& [from, to] : names)
        failed += std::rename(from.constData(), to.constData()) != 0;
    for (const auto& [from, to] : names)
        failed += std::rename(to.constData(), from.constData()) != 0;
    return failed;
}

void BM_PlainRenamesThereAndBack(benchmark::State& state)
{
    TrashBenchFolder folder;
    const auto names = renamesAside(folder);
    for (auto _ : state) {
        if (renameThereAndBack(names) != 0)
            state.SkipWithError("a rename failed");
    }
    state.SetItemsProcessed(state.iterations() * trashFileCount);
}
BENCHMARK(BM_PlainRenamesThereAndBack)->Unit(benchmark::kMillisecond);

void BM_TrashSystemCallsByHand(benchmark::State& state)
{
    TrashBenchFolder folder;
    QDir().mkpath(folder.root.filePath(QStringLiteral("data/Trash/files")));
    QDir().mkpath(folder.root.filePath(QStringLiteral("data/Trash/info")));
    const auto openFolder = [&](const char* relative) {
        return ::open(QFile::encodeName(folder.root.filePath(QString::fromLatin1(relative))).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    };
    const int work = openFolder("work");
    const int files = openFolder("data/Trash/files");
    const int info = openFolder("data/Trash/info");
    QList<std::pair<QByteArray, QByteArray>> names;
    for (const QString& file : folder.files)
        names.append({QFile::encodeName(QFileInfo(file).fileName()), QFile::encodeName(QFileInfo(file).fileName()) + ".trashinfo"});
    const QByteArray text = "[Trash Info]\nPath=" + QFile::encodeName(folder.files.first()) + "\nDeletionDate=2026-12-21T02:00:00\n";
    char buffer[4096];
    for (auto _ : state) {
        for (const auto& [name, infoName] : names) {
            const int fd = ::openat(info, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            benchmark::DoNotOptimize(::write(fd, text.constData(), size_t(text.size())));
            ::close(fd);
            ::renameat2(work, name.constData(), files, name.constData(), RENAME_NOREPLACE);
        }
        for (const auto& [name, infoName] : names) {
            const int fd = ::openat(info, infoName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
            ::close(fd);
            ::renameat2(files, name.constData(), work, name.constData(), RENAME_NOREPLACE);
            ::unlinkat(info, infoName.constData(), 0);
        }
    }
    for (const int fd : {work, files, info})
        ::close(fd);
    state.SetItemsProcessed(state.iterations() * trashFileCount);
}
BENCHMARK(BM_TrashSystemCallsByHand)->Unit(benchmark::kMillisecond);

void BM_TrashAndPutBack(benchmark::State& state)
{
    TrashBenchFolder folder;
    platform::FreedesktopTrash trash = folder.trash();
    const TrashBenchFolder floorFolder;
    const auto floorNames = renamesAside(floorFolder);
    quaymark::benchmarks::FloorRatio ratio(state);
    for (auto _ : state) {
        ratio.work([&] {
            const platform::RecycleOutcome outcome = trash.recycle(folder.files);
            QStringList inTrash;
            inTrash.reserve(outcome.trashed.size());
            for (const auto& [original, trashed] : outcome.trashed)
                inTrash.append(trashed);
            const QList<platform::PutBackOutcome> back = trash.putBackAll(inTrash);
            if (outcome.trashed.size() != trashFileCount)
                state.SkipWithError("not every file reached the Trash");
            else if (std::any_of(back.cbegin(), back.cend(), [](const platform::PutBackOutcome& one) { return one.error != 0; }))
                state.SkipWithError("not every file came back");
        });
        if (ratio.floor([&] { return renameThereAndBack(floorNames); }) != 0)
            state.SkipWithError("a plain rename failed");
    }
    ratio.report();
    state.SetItemsProcessed(state.iterations() * trashFileCount);
}
BENCHMARK(BM_TrashAndPutBack)->Unit(benchmark::kMillisecond);

// The same, each file put back by itself as a run of single put backs would.
void BM_TrashAndPutBackOneAtATime(benchmark::State& state)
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
BENCHMARK(BM_TrashAndPutBackOneAtATime)->Unit(benchmark::kMillisecond);

} // namespace
