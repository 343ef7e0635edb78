// The Trash drawer's listing of a Trash holding 10,000 items (files with their information files):
// TrashFileSystemSnapshotReader::items (off the main thread in the program), against the bare
// floor of the same work in the same iterations: readdir and lstat of "files/" and reading each
// file of "info/".

#include "Support/FloorRatio.hpp"
#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;

namespace {

constexpr int listedItemCount = 10000;

struct FilledTrash {
    QTemporaryDir root;
    QString files;
    QString info;

    FilledTrash()
    {
        files = root.filePath(QStringLiteral("Trash/files"));
        info = root.filePath(QStringLiteral("Trash/info"));
        QDir().mkpath(files);
        QDir().mkpath(info);
        const QByteArray content(128, 'x');
        for (int i = 0; i < listedItemCount; ++i) {
            const QString name = QStringLiteral("Document %1.txt").arg(i);
            write(files + QLatin1Char('/') + name, content);
            write(info + QLatin1Char('/') + name + QStringLiteral(".trashinfo"),
                  "[Trash Info]\nPath=/home/someone/Documents/" + QUrl::toPercentEncoding(name)
                      + "\nDeletionDate=2026-12-19T15:42:31\n");
        }
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

FilledTrash& filledTrash()
{
    static FilledTrash trash;
    return trash;
}

// The bare floor: the number of items it listed.
int readdirStatAndInfo(const FilledTrash& trash)
{
    const QByteArray files = QFile::encodeName(trash.files);
    const QByteArray info = QFile::encodeName(trash.info);
    qint64 bytes = 0;
    int listed = 0;
    const int infoFolder = ::open(info.constData(), O_RDONLY | O_DIRECTORY);
    DIR* directory = ::opendir(files.constData());
    while (const dirent* entry = directory ? ::readdir(directory) : nullptr) {
        if (entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            bytes += status.st_size;
        const QByteArray infoName = QByteArray(entry->d_name) + ".trashinfo";
        const int file = ::openat(infoFolder, infoName.constData(), O_RDONLY);
        char buffer[4096];
        while (file >= 0 && ::read(file, buffer, sizeof buffer) > 0)
            ++bytes;
        if (file >= 0)
            ::close(file);
        ++listed;
    }
    if (directory)
        ::closedir(directory);
    if (infoFolder >= 0)
        ::close(infoFolder);
    benchmark::DoNotOptimize(bytes);
    return listed;
}

void BM_TrashItemsListing(benchmark::State& state)
{
    FilledTrash& trash = filledTrash();
    quaymark::benchmarks::FloorRatio ratio(state);
    for (auto _ : state) {
        const auto items = ratio.work([&] { return TrashFileSystemSnapshotReader::items({trash.files}, seconds(30), SystemClock::shared()); });
        if (!items || items->size() != listedItemCount)
            state.SkipWithError("the listing lost items");
        benchmark::DoNotOptimize(items);
        if (ratio.floor([&] { return readdirStatAndInfo(trash); }) != listedItemCount)
            state.SkipWithError("the floor lost items");
    }
    ratio.report();
}
BENCHMARK(BM_TrashItemsListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_TrashReaddirStatAndInfoFloor(benchmark::State& state)
{
    FilledTrash& trash = filledTrash();
    for (auto _ : state) {
        if (readdirStatAndInfo(trash) != listedItemCount)
            state.SkipWithError("the floor lost items");
    }
}
BENCHMARK(BM_TrashReaddirStatAndInfoFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
