// Exporting and importing a configuration of about 1 MiB: the export flushes the store and copies
// its file; the import checks the file, then the store replaces its document (keeping a backup).
#include "Persistence/QuaymarkConfigurationCodec.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Settings/ConfigurationBackup.hpp"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

constexpr qsizetype targetBytes = 1024 * 1024;

QuaymarkConfigurationDocument megabyteDocument()
{
    QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    const QByteArray entry(R"(["bundle:com.example.one","bundle:com.example.two",12.5,true,"a somewhat longer text value"])");
    const qsizetype count = targetBytes / (entry.size() + 48);
    for (qsizetype i = 0; i < count; ++i)
        document.configuration.preferences.insert(QStringLiteral("Quaymark.benchmarkPreference%1.v1").arg(i), entry);
    return document;
}

QuaymarkConfigurationStore::Options lazyWriter(const QString& resources)
{
    QuaymarkConfigurationStore::Options options;
    options.coalesceDelay = std::chrono::hours(1);
    options.resourceFolder = resources;
    return options;
}

void BM_ExportConfiguration(benchmark::State& state)
{
    QTemporaryDir folder;
    QTemporaryDir resources;
    const QString source = folder.filePath(QStringLiteral("source.json"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(*QuaymarkConfigurationCodec::encode(megabyteDocument())) < 0) {
            state.SkipWithError("cannot write the configuration");
            return;
        }
    }
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("store/configuration.json")), lazyWriter(resources.path()));
    if (!store.importConfiguration(source)) {
        state.SkipWithError("cannot load the configuration");
        return;
    }
    const QString destination = folder.filePath(QStringLiteral("Quaymark-Configuration.quaymarkconfig"));
    for (auto _ : state) {
        auto outcome = ConfigurationBackup::exportConfiguration(store, destination);
        if (!outcome)
            state.SkipWithError(qPrintable(outcome.error()));
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["file_bytes"] = double(QFile(destination).size());
}
BENCHMARK(BM_ExportConfiguration)->Unit(benchmark::kMillisecond);

void BM_ImportConfiguration(benchmark::State& state)
{
    QTemporaryDir folder;
    QTemporaryDir resources;
    const QString backup = folder.filePath(QStringLiteral("Quaymark-Configuration.quaymarkconfig"));
    {
        QFile file(backup);
        if (!file.open(QIODevice::WriteOnly) || file.write(*QuaymarkConfigurationCodec::encode(megabyteDocument())) < 0) {
            state.SkipWithError("cannot write the backup");
            return;
        }
    }
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("store/configuration.json")), lazyWriter(resources.path()));
    for (auto _ : state) {
        auto checked = ConfigurationBackup::checkImport(backup);
        auto imported = ConfigurationBackup::importConfiguration(store, backup);
        if (!checked || !imported)
            state.SkipWithError("the import failed");
        benchmark::DoNotOptimize(imported);
    }
    state.counters["file_bytes"] = double(QFile(backup).size());
}
BENCHMARK(BM_ImportConfiguration)->Unit(benchmark::kMillisecond);

} // namespace
