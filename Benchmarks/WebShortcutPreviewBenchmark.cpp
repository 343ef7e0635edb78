// A pinned web shortcut's preview: matching 1,000 open tabs of 40 sites to one shortcut, and the
// preview section with 12 tab cards, each with its page picture, from its construction over the
// central state to its first full paint offscreen.
#include "Support/RequireWork.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/Browsers/Generic/AccessibilityTabsSnapshot.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/WebPreviews/WebShortcutPreviewSection.hpp"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

ShortcutItem siteShortcut()
{
    ShortcutItem item;
    item.id = QUuid::fromString(QStringLiteral("{4f0c2b8e-3a51-4d8f-9b1e-6c2d7a9e0f11}"));
    item.title = QStringLiteral("Harbour");
    item.value = QStringLiteral("harbour.example");
    item.kind = ShortcutKind::url;
    return item;
}

QList<BrowserTabPreviewTarget> thousandTabs()
{
    QList<BrowserTabPreviewTarget> tabs;
    for (int i = 0; i < 1000; ++i) {
        BrowserTabPreviewTarget tab;
        tab.id = QStringLiteral("chrome:%1:%2").arg(i / 20).arg(i);
        tab.key.tabID = QString::number(i);
        tab.ownerPID = 4000;
        tab.title = QStringLiteral("Page %1").arg(i);
        // One in forty on the shortcut's site, some on its sub-domains.
        const QString host = i % 40 == 0 ? QStringLiteral("www.harbour.example")
                             : i % 40 == 1 ? QStringLiteral("docs.harbour.example")
                                           : QStringLiteral("site%1.example").arg(i % 40);
        tab.url = QStringLiteral("https://%1/article/%2?ref=list").arg(host).arg(i);
        tabs.append(tab);
    }
    return tabs;
}

void BM_MatchThousandTabs(benchmark::State& bench)
{
    const ShortcutItem shortcut = siteShortcut();
    const QList<BrowserTabPreviewTarget> tabs = thousandTabs();
    qsizetype matched = 0;
    for (auto _ : bench) {
        const QList<BrowserTabPreviewTarget> found = WebShortcutPreview::matchingTabs(shortcut, tabs);
        matched = found.size();
        benchmark::DoNotOptimize(found.constData());
    }
    bench.counters["matched"] = double(matched);
}

struct SectionFixture {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(SimulatedDesktopState{});
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;
    QImage page{1280, 800, QImage::Format_ARGB32_Premultiplied};

    SectionFixture()
    {
        configuration.updateConfiguration([](QuaymarkConfiguration& c) { c.appSettings.shortcuts = {siteShortcut()}; });
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.runtime = &runtime;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        state = std::make_unique<AppState>(std::move(env));
        page.fill(QColor(240, 244, 250));

        constexpr qint32 pid = 3100;
        AccessibilityTabsSnapshot snapshot;
        snapshot.isAccessibilityTrusted = true;
        QSet<quint32> windows;
        for (int w = 0; w < 3; ++w) {
            GenericWindowTabsInfo window;
            window.id = quint32(7000 + w);
            window.ownerPID = pid;
            for (int t = 0; t < 6; ++t) {
                GenericTabInfo tab;
                tab.title = QStringLiteral("Harbour page %1 of window %2").arg(t).arg(w);
                tab.id = GenericTabInfo::makeID(pid, window.id, t, tab.title);
                tab.ownerPID = pid;
                tab.windowID = window.id;
                tab.windowFrame = QRectF(40, 40, 1200, 800);
                tab.index = t;
                // Four of each window's six tabs are on the site: twelve cards.
                tab.url = t < 4 ? QStringLiteral("https://harbour.example/page/%1/%2").arg(w).arg(t)
                                : QStringLiteral("https://elsewhere.example/%1").arg(t);
                tab.bundleIdentifier = QStringLiteral("com.microsoft.edgemac");
                tab.isSelected = t == 0;
                window.tabs.append(tab);
            }
            snapshot.observedWindowIDs.insert(window.id);
            snapshot.tabsByWindowID.insert(window.id, window);
            windows.insert(window.id);
        }
        state->updateGenericTabs(snapshot, windows, false, std::nullopt);
    }
};

void BM_SectionWithTwelveCardsToFirstPaint(benchmark::State& bench)
{
    static SectionFixture f;
    int cards = 0;
    for (auto _ : bench) {
        WebShortcutPreviewSection::Binding binding;
        // The cache answers at once with the stored picture.
        binding.cards.loadImage = [](const BrowserTabPreviewTarget&, QObject*, std::function<void(std::optional<QImage>)> deliver) {
            deliver(f.page);
        };
        WebShortcutPreviewSection section(siteShortcut().id, *f.state, std::nullopt, std::nullopt, std::move(binding));
        section.resize(1014, 760);
        QImage target(section.size() * 2, QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(2);
        target.fill(Qt::transparent);
        section.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
        cards = int(section.cards().size());
    }
    bench.counters["cards"] = cards;
    quaymark::benchmarks::requireCount(bench, cards, 12, "cards shown");
}

} // namespace

BENCHMARK(BM_MatchThousandTabs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SectionWithTwelveCardsToFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);
