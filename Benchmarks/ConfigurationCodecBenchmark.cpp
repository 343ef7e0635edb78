// Decoding and encoding a large configuration: 200 shortcuts and 500 preferences.
#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace quaymark;

namespace {

QuaymarkConfigurationDocument largeDocument()
{
    QuaymarkConfigurationDocument document = QuaymarkConfigurationCodec::defaultDocument();
    auto& configuration = document.configuration;
    configuration.appSettings.shortcuts.clear();
    for (int i = 0; i < 200; ++i)
        configuration.appSettings.shortcuts.append(ShortcutItem{
            QUuid::createUuid(), QStringLiteral("Shortcut %1").arg(i), QStringLiteral("https://site%1.example.org/path").arg(i),
            ShortcutKind::url, QStringLiteral("globe"), std::nullopt, ShortcutIconStyle::text,
            ShortcutTextIcon{QStringLiteral("S%1").arg(i % 10), QStringLiteral("FF8800")}, std::nullopt});
    for (int i = 0; i < 500; ++i)
        configuration.preferences.insert(QStringLiteral("Quaymark.benchmarkPreference%1.v1").arg(i),
                                         QByteArray(R"(["bundle:com.example.one","bundle:com.example.two",12.5,true])"));
    return document;
}

void BM_DecodeConfiguration(benchmark::State& state)
{
    const QByteArray bytes = *QuaymarkConfigurationCodec::encode(largeDocument());
    for (auto _ : state) {
        auto document = QuaymarkConfigurationCodec::decode(bytes);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeConfiguration)->Unit(benchmark::kMillisecond);

void BM_EncodeConfiguration(benchmark::State& state)
{
    const QuaymarkConfigurationDocument document = largeDocument();
    for (auto _ : state) {
        auto bytes = QuaymarkConfigurationCodec::encode(document);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodeConfiguration)->Unit(benchmark::kMillisecond);

} // namespace
