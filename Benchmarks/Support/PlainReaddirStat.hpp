#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <utility>

namespace quaymark::benchmarks {

// The floor a folder listing is held to: readdir and lstat of each entry not starting with a
// dot, its name kept as text beside the number `keep` takes of its stat; the entries read, or -1.
template <typename Keep>
qsizetype plainReaddirStat(const QByteArray& path, Keep keep)
{
    QList<std::pair<QString, qint64>> entries;
    DIR* folder = ::opendir(path.constData());
    if (!folder)
        return -1;
    while (const dirent* record = ::readdir(folder)) {
        if (record->d_name[0] == '.')
            continue;
        struct stat info {};
        const QByteArray full = path + '/' + record->d_name;
        if (::lstat(full.constData(), &info) == 0)
            entries.append({QFile::decodeName(record->d_name), keep(info)});
    }
    ::closedir(folder);
    benchmark::DoNotOptimize(entries.data());
    return entries.size();
}

} // namespace quaymark::benchmarks
