// Trash and Put Back of 1,000 files. Put Back runs as the drawer's undo of a Trash replays it: the
// whole run in one batch, which the Trash, like the Trash call itself, spreads over a few pool
// threads beside the caller. The one-at-a-time figure puts each item back by itself. The by-hand
// figure is the least one thread does for the same files: the same system calls (an information
// file made and written, the file renamed in; the information file read, the file renamed back,
// the information file removed), every folder open beforehand, no checks. It is the ratio's floor,
// run in the same iterations on a folder of the same layout, the two taking turns to go first: on
// ext4 a new inode skips those freed in the last minutes, so making and removing 1,000 files grows
// dearer with the runs before, for both alike. The plain renames are the moves alone.

#include "Support/FloorRatio.hpp"
#include "Files/HeldFolders.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>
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

// Every file renamed aside and back; the renames that failed.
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

// The Trash's system calls for every file of a folder, by hand: its "files" and "info" folders and
// the files' own folder open beforehand, each file's information text made beforehand.
class TrashByHand {
public:
    explicit TrashByHand(const TrashBenchFolder& folder)
    {
        QDir().mkpath(folder.root.filePath(QStringLiteral("data/Trash/files")));
        QDir().mkpath(folder.root.filePath(QStringLiteral("data/Trash/info")));
        const auto openFolder = [&](const char* relative) {
            return ::open(QFile::encodeName(folder.root.filePath(QString::fromLatin1(relative))).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        };
        m_work = openFolder("work");
        m_files = openFolder("data/Trash/files");
        m_info = openFolder("data/Trash/info");
        for (const QString& file : folder.files) {
            const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
            m_items.push_back({name, name + ".trashinfo",
                               "[Trash Info]\nPath=" + QFile::encodeName(file) + "\nDeletionDate=2026-12-21T02:00:00\n"});
        }
    }
    ~TrashByHand()
    {
        for (const int fd : {m_work, m_files, m_info})
            ::close(fd);
    }
    TrashByHand(const TrashByHand&) = delete;
    TrashByHand& operator=(const TrashByHand&) = delete;

    bool isOpen() const { return m_work >= 0 && m_files >= 0 && m_info >= 0; }

    // Every file to the Trash and back; the steps that failed.
    int thereAndBack() const
    {
        int failed = 0;
        char buffer[4096];
        for (const Item& item : m_items) {
            const int fd = ::openat(m_info, item.infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            failed += fd < 0 || ::write(fd, item.text.constData(), size_t(item.text.size())) != ssize_t(item.text.size());
            ::close(fd);
            failed += ::renameat2(m_work, item.name.constData(), m_files, item.name.constData(), RENAME_NOREPLACE) != 0;
        }
        for (const Item& item : m_items) {
            const int fd = ::openat(m_info, item.infoName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            failed += fd < 0 || ::read(fd, buffer, sizeof buffer) <= 0;
            ::close(fd);
            failed += ::renameat2(m_files, item.name.constData(), m_work, item.name.constData(), RENAME_NOREPLACE) != 0;
            failed += ::unlinkat(m_info, item.infoName.constData(), 0) != 0;
        }
        return failed;
    }

private:
    struct Item {
        QByteArray name;
        QByteArray infoName;
        QByteArray text;
    };
    int m_work = -1;
    int m_files = -1;
    int m_info = -1;
    std::vector<Item> m_items;
};

void BM_TrashSystemCallsByHand(benchmark::State& state)
{
    const TrashBenchFolder folder;
    const TrashByHand byHand(folder);
    if (!byHand.isOpen()) {
        state.SkipWithError("cannot open the folders");
        return;
    }
    for (auto _ : state) {
        if (byHand.thereAndBack() != 0)
            state.SkipWithError("a system call failed");
    }
    state.SetItemsProcessed(state.iterations() * trashFileCount);
}
BENCHMARK(BM_TrashSystemCallsByHand)->Unit(benchmark::kMillisecond);

void BM_TrashAndPutBack(benchmark::State& state)
{
    TrashBenchFolder folder;
    platform::FreedesktopTrash trash = folder.trash();
    const TrashBenchFolder floorFolder;
    const TrashByHand byHand(floorFolder);
    if (!byHand.isOpen()) {
        state.SkipWithError("cannot open the folders");
        return;
    }
    quaymark::benchmarks::FloorRatio ratio(state);
    const auto work = [&] {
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
    };
    const auto floor = [&] {
        if (ratio.floor([&] { return byHand.thereAndBack(); }) != 0)
            state.SkipWithError("a system call by hand failed");
    };
    bool workFirst = true;
    for (auto _ : state) {
        if (workFirst) {
            work();
            floor();
        } else {
            floor();
            work();
        }
        workFirst = !workFirst;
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
