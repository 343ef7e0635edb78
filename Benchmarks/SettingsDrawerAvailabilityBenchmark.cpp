// The settings drawer's offered tiles over a settings program of 300 desktop entries: the
// availability of the catalogue against a fixture index of those entries, and the same with the
// index built from the entries' text first.
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QSet>
#include <QStringList>

using namespace quaymark;

namespace {

constexpr int availabilityBenchmarkEntries = 300;

// The entries of a settings program: a few dozen pages the catalogue knows, the rest other
// programs' entries and pages it does not.
QList<QByteArray> fixtureEntries()
{
    QList<QByteArray> entries;
    QStringList pages;
    for (const auto& item : SettingsDrawerCatalog::items())
        if (item.settingsID && item.id != QLatin1String("mouse"))
            pages.append(SettingsDrawerCatalog::baseSettingsID(*item.settingsID));
    for (int i = 0; i < availabilityBenchmarkEntries; ++i) {
        QByteArray entry = "[Desktop Entry]\nType=Application\nName=Entry " + QByteArray::number(i) + "\nExec=program" +
                           QByteArray::number(i) + " %U\n";
        if (i % 3 == 0)
            entry += "X-GNOME-Settings-Panel="
                     + (i / 3 < pages.size() ? pages[i / 3].toUtf8() : "other-page-" + QByteArray::number(i)) + "\n";
        entries.append(entry);
    }
    return entries;
}

// A fixture of the settings program's index: the pages its entries name.
class FixturePanes {
public:
    explicit FixturePanes(const QList<QByteArray>& entries)
    {
        for (const QByteArray& entry : entries)
            for (const QByteArray& line : entry.split('\n'))
                if (line.startsWith("X-GNOME-Settings-Panel="))
                    m_pages.insert(QString::fromUtf8(line.mid(23).trimmed()));
    }
    bool supports(const QString& id) const { return m_pages.contains(id); }
    bool hasLegacyPane(const QString&) const { return false; }

private:
    QSet<QString> m_pages;
};

SettingsDrawerCatalog::Environment environmentOver(const FixturePanes& panes)
{
    SettingsDrawerCatalog::Environment environment;
    environment.supports = [&panes](const QString& id) { return panes.supports(id); };
    environment.hasLegacyPane = [&panes](const QString& name) { return panes.hasLegacyPane(name); };
    environment.hasMouse = [] { return true; };
    environment.showsGameControllerPane = [] { return true; };
    return environment;
}

void BM_AvailabilityOverIndex(benchmark::State& state)
{
    const auto entries = fixtureEntries();
    const FixturePanes panes(entries);
    const auto environment = environmentOver(panes);
    const auto& items = SettingsDrawerCatalog::items();
    qsizetype offered = 0;
    for (auto _ : state) {
        const auto available = SettingsDrawerCatalog::availableItems(items, environment);
        offered = available.size();
        benchmark::DoNotOptimize(available.data());
    }
    state.counters["offered"] = double(offered);
}
BENCHMARK(BM_AvailabilityOverIndex)->Unit(benchmark::kMicrosecond);

void BM_IndexAndAvailabilityFromEntries(benchmark::State& state)
{
    const auto entries = fixtureEntries();
    const auto& items = SettingsDrawerCatalog::items();
    for (auto _ : state) {
        const FixturePanes panes(entries);
        const auto available = SettingsDrawerCatalog::availableItems(items, environmentOver(panes));
        benchmark::DoNotOptimize(available.data());
    }
}
BENCHMARK(BM_IndexAndAvailabilityFromEntries)->Unit(benchmark::kMicrosecond);

} // namespace
