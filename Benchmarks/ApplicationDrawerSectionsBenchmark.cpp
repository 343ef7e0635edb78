// The application drawer's sections and its first frame. Making the sections of 1,000 installed
// applications with a typed query, and without one (pinned, recent and all applications); the
// drawer's view made, laid out and painted for the first time over 500 applications whose icons are
// in memory.
#include "Quaymark/Services/AppLibrary/FakeApplicationCatalogue.hpp"

#include "Foundation/Scheduler.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSections.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridSection.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

using namespace quaymark;

namespace {

QList<LaunchpadAppInfo> sectionsBenchmarkApps(int count)
{
    const QStringList words{QStringLiteral("Visual"), QStringLiteral("Studio"), QStringLiteral("Code"),   QStringLiteral("Photo"),
                            QStringLiteral("Editor"), QStringLiteral("Mail"),   QStringLiteral("Music"),  QStringLiteral("Player"),
                            QStringLiteral("Terminal"), QStringLiteral("Office"), QStringLiteral("Notes"), QStringLiteral("Maps")};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<LaunchpadAppInfo> apps;
    apps.reserve(count);
    for (int i = 0; i < count; ++i) {
        LaunchpadAppInfo app;
        const QString id = QStringLiteral("org.example.app%1").arg(i);
        app.id = QStringLiteral("bundle:") + id;
        app.bundleIdentifier = id;
        app.name = words.at(i % words.size()) + QLatin1Char(' ') + words.at((i / 7) % words.size()) + QStringLiteral(" %1").arg(i);
        app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + id + QStringLiteral(".desktop"));
        app.installedAt = now.addDays(-(i % 90));
        if (i % 4 == 0)
            app.lastUsedAt = now.addSecs(-i * 600);
        app.searchNames = {words.at((i + 3) % words.size()) + QStringLiteral(" Tool")};
        apps.append(app);
    }
    return apps;
}

void BM_ApplicationDrawerMakeSections(benchmark::State& state, const char* query)
{
    ApplicationDrawerSectionsInput input;
    input.libraryApps = sectionsBenchmarkApps(1000);
    for (int i = 0; i < 12; ++i) {
        ShortcutItem link = ShortcutItem::empty();
        link.title = QStringLiteral("Pinned %1").arg(i);
        link.value = i % 2 ? input.libraryApps.at(i * 31).appURL.toLocalFile() : QStringLiteral("https://example.com/%1").arg(i);
        input.uncommonLinks.append(link);
    }
    const ApplicationSearchService::Index index = ApplicationSearchService::makeIndex(input.libraryApps, {});
    QList<LaunchpadAppInfo> linkApps;
    for (const ShortcutItem& link : input.uncommonLinks)
        linkApps.append(ApplicationDrawerSections::plainLinkApp(link, QStringLiteral("/home/user")));
    const ApplicationSearchService::Index linkIndex = ApplicationSearchService::makeIndex(linkApps, {});
    const ApplicationDrawerRunningIndex running;
    input.searchIndex = &index;
    input.pinnedLinkSearchIndex = &linkIndex;
    input.runningIndex = &running;
    input.searchText = QString::fromUtf8(query);
    input.now = QDateTime::currentDateTimeUtc();
    qsizetype shown = 0;
    for (auto _ : state) {
        const ApplicationDrawerSectionsSnapshot snapshot =
            ApplicationDrawerSections::makeSections(input, ApplicationDrawerSections::visibleApps(input));
        shown = 0;
        for (const ApplicationDrawerSection& section : snapshot.sections)
            shown += section.apps.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK_CAPTURE(BM_ApplicationDrawerMakeSections, query, "code")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ApplicationDrawerMakeSections, noQuery, "")->Unit(benchmark::kMicrosecond);

void BM_ApplicationDrawerFirstFrame(benchmark::State& state)
{
    ManualScheduler scheduler;
    auto catalogue = std::make_shared<FakeApplicationCatalogue>();
    QList<FakeApplicationCatalogue::App> entries;
    for (int i = 0; i < 500; ++i) {
        FakeApplicationCatalogue::App app;
        app.entry.path = QStringLiteral("/usr/share/applications/org.example.app%1.desktop").arg(i);
        app.entry.entryID = QStringLiteral("org.example.app%1.desktop").arg(i);
        platform::ApplicationCatalogueFacts facts;
        facts.identifier = QStringLiteral("org.example.app%1").arg(i);
        facts.displayName = QStringLiteral("Application %1").arg(i);
        app.facts = facts;
        entries.append(app);
    }
    catalogue->setApps(entries);
    ApplicationLibraryService library({catalogue, &scheduler, nullptr, nullptr, {}});
    library.refreshIfNeeded(true);
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (library.apps().size() < 500 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    if (library.apps().size() < 500) {
        state.SkipWithError("the library did not list the applications");
        return;
    }
    QHash<QString, QImage> icons;
    for (const LaunchpadAppInfo& app : library.apps()) {
        QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor::fromHsv(int(icons.size()) % 360, 160, 220));
        icons.insert(app.id, icon);
    }
    library.setIcons(icons);
    QCoreApplication::processEvents();

    QImage frame(780, 1064, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ApplicationDrawerViewEnvironment environment;
        environment.library = &library;
        environment.scheduler = &scheduler;
        environment.makeGrid = makeApplicationDrawerAppGridSectionFactory(scheduler);
        ApplicationDrawerView view(std::move(environment));
        view.resize(frame.size());
        view.show();
        QCoreApplication::processEvents();
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ApplicationDrawerFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace
