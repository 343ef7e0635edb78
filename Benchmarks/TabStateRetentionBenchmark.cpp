// Keeping the known addresses, icons and favicons of one browser window's tabs across a scan
// that lacks them (every other tab), for windows of 10 to 1000 tabs: each rule should grow in a
// straight line with the tab count.
#include "Stores/Browsers/Chromium/ChromeTabCachedStatePolicy.hpp"
#include "Stores/Browsers/Generic/GenericTabIconRetentionPolicy.hpp"
#include "Stores/Browsers/Generic/GenericTabURLRetentionPolicy.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

GenericWindowTabsInfo genericWindow(int count, bool complete)
{
    const QByteArray icon(2048, 'i');
    GenericWindowTabsInfo window;
    window.id = 7;
    for (int i = 0; i < count; ++i) {
        GenericTabInfo tab;
        tab.id = GenericTabInfo::makeID(845, 7, i, QStringLiteral("Page %1").arg(i));
        tab.index = i;
        tab.title = QStringLiteral("Page %1").arg(i);
        tab.element = QStringLiteral(":1.42/org/a11y/atspi/accessible/%1").arg(i + 10);
        if (complete || i % 2) {
            tab.url = QStringLiteral("https://example.com/articles/%1").arg(i);
            tab.iconData = icon;
        }
        window.tabs.append(tab);
    }
    return window;
}

QList<ChromeTabInfo> chromeTabs(int count, bool withFavicons)
{
    const QByteArray icon(2048, 'f');
    QList<ChromeTabInfo> tabs;
    for (int i = 0; i < count; ++i) {
        ChromeTabInfo tab;
        tab.id = QStringLiteral("1:%1").arg(i);
        tab.url = QStringLiteral("https://example.com/watch/%1").arg(i);
        if (withFavicons || i % 2)
            tab.faviconData = icon;
        tabs.append(tab);
    }
    return tabs;
}

void genericRetention(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::optional<GenericWindowTabsInfo> previous = genericWindow(count, true);
    const GenericWindowTabsInfo scanned = genericWindow(count, false);
    for (auto _ : state) {
        GenericWindowTabsInfo result = GenericTabURLRetentionPolicy::retainingKnownURLs(scanned, previous);
        result = GenericTabIconRetentionPolicy::retainingKnownIcons(result, previous);
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(count);
}

void chromeRetention(benchmark::State& state)
{
    const int count = int(state.range(0));
    ChromeWindowTabsInfo existing;
    existing.tabs = chromeTabs(count, true);
    const std::optional<ChromeWindowTabsInfo> published = existing;
    const QList<ChromeTabInfo> scanned = chromeTabs(count, false);
    const QHash<QString, ChromeTabAudioState> audio{{QStringLiteral("1:3"), ChromeTabAudioState::audible}};
    for (auto _ : state) {
        QList<ChromeTabInfo> result = ChromeTabCachedStatePolicy::chromeTabsPreservingCachedState(scanned, published, audio);
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(count);
}

} // namespace

BENCHMARK(genericRetention)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);
BENCHMARK(chromeRetention)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);
