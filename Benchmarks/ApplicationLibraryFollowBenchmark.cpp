// What the program does for one desktop entry written, removed or changed in the user's
// applications folder (and for a package of 40 installed at once), from the folder's inotify event
// until the library has published the list with its icons: the catalogue, the library, the icons
// and the inotify watches as the program's start-up makes and joins them, over 35 and 1,000 entries
// in a temporary data home with an icon theme of its own. The clock is a manual scheduler's, so the
// library's wait for more events after the first takes no time. cpu_time: the whole process's.
#include "App/AppLibrary/ApplicationLibraryIconsWiring.hpp"
#include "App/AppLibrary/ApplicationLibraryStartup.hpp"
#include "Files/InotifyFileEvents.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

using namespace quaymark;

namespace {

constexpr int packageEntries = 40;

QByteArray entryText(const QByteArray& name, int number)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=Anwendung " + QByteArray::number(number)
        + "\nGenericName=Example Tool\nKeywords=example;tool;number" + QByteArray::number(number)
        + ";\nCategories=Utility;Development;\nExec=/usr/bin/app" + QByteArray::number(number)
        + " %U\nIcon=bench-app\nTerminal=false\n";
}

// A data home of its own with `count` entries, and the library, its icons and watches over it.
struct LibraryDesk {
    explicit LibraryDesk(int count)
    {
        const QString dataHome = home.filePath(QStringLiteral("data"));
        root = dataHome + QStringLiteral("/applications");
        QDir().mkpath(root);
        QDir().mkpath(home.filePath(QStringLiteral("share")));
        const QString theme = dataHome + QStringLiteral("/icons/hicolor");
        QDir().mkpath(theme + QStringLiteral("/48x48/apps"));
        QFile index(theme + QStringLiteral("/index.theme"));
        index.open(QIODevice::WriteOnly);
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        index.close();
        QImage picture(48, 48, QImage::Format_ARGB32);
        picture.fill(0xff3366cc);
        picture.save(theme + QStringLiteral("/48x48/apps/bench-app.png"));
        for (int i = 0; i < count; ++i)
            write(QStringLiteral("org.example.App%1.desktop").arg(i), "Application " + QByteArray::number(i), i);
        // The program's own environment, pointed at this desk's folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(home.filePath(QStringLiteral("share"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        platform.applicationCatalogue = std::make_shared<platform::DesktopEntryApplicationCatalogue>(
            platform::DesktopEntryApplicationCatalogue::optionsFromEnvironment());
        fileEvents = std::make_shared<platform::InotifyFileEvents>();
        library = ApplicationLibraryStartup::start(platform, scheduler, QuaymarkRuntimeStore::shared(), fileEvents);
        icons = ApplicationLibraryIconsWiring::make(QuaymarkFolders::fromEnvironment(), scheduler,
                                                    platform.applicationCatalogue->roots());
        ApplicationLibraryIconsWiring::join(*library, *icons);
        settled = settle([&] { return library->apps().size() == count && everyIconShown(); });
    }

    void write(const QString& name, const QByteArray& shown, int number)
    {
        QFile file(root + u'/' + name);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(entryText(shown, number));
        file.flush();
        // A date of its own each time, whatever the file system's time stamp resolution.
        file.setFileTime(writtenAt.addSecs(++written), QFileDevice::FileModificationTime);
    }
    bool everyIconShown() const
    {
        for (const LaunchpadAppInfo& app : library->apps())
            if (!app.hasIcon())
                return false;
        return true;
    }
    bool idle() const
    {
        return !library->isLoading() && !library->hasCatalogCheckTask() && !icons->isLoading() && icons->pendingCount() == 0;
    }
    const LaunchpadAppInfo* listed(const QString& name) const
    {
        for (const LaunchpadAppInfo& app : library->apps())
            if (app.name == name)
                return &app;
        return nullptr;
    }
    // Runs the program's events and its clock until `done` holds with nothing left to do, then
    // until the icon loader's queue has run what it was given (an icon asked for after it); false
    // past a minute. Waits block: the wait itself costs no processor time.
    bool settle(const std::function<bool()>& done)
    {
        const QDeadlineTimer patience(60'000);
        const auto spin = [&] {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
            scheduler.advance(ApplicationLibraryService::folderEventCheckDelay);
        };
        // The folder's events come first, as the program's wait after the first gathers them.
        spin();
        while (!(done() && idle()))
            if (patience.hasExpired())
                return false;
            else
                spin();
        const QString fence = QStringLiteral("bench:fence");
        if (icons->requestIcon(fence, QUrl()))
            return false;
        while (!icons->hasCachedIcon(fence))
            if (patience.hasExpired())
                return false;
            else
                spin();
        icons->removeIcons({fence});
        return true;
    }

    QTemporaryDir home;
    const QDateTime writtenAt = QDateTime::currentDateTimeUtc().addDays(-1);
    int written = 0;
    QString root;
    ManualScheduler scheduler;
    platform::Platform platform;
    std::shared_ptr<platform::InotifyFileEvents> fileEvents;
    std::unique_ptr<ApplicationLibraryService> library;
    std::unique_ptr<ApplicationLibraryIcons> icons;
    bool settled = false;
};

LibraryDesk& desk(int count)
{
    static std::map<int, std::unique_ptr<LibraryDesk>> desks;
    auto& made = desks[count];
    if (!made)
        made = std::make_unique<LibraryDesk>(count);
    return *made;
}

// One entry new to the folder; removed again, untimed, after each round.
void BM_LibraryOneEntryWritten(benchmark::State& state)
{
    LibraryDesk& d = desk(int(state.range(0)));
    if (!d.settled)
        return state.SkipWithError("the library did not settle");
    const QString name = QStringLiteral("org.example.Written.desktop");
    for (auto _ : state) {
        state.PauseTiming();
        d.write(name, "Written Application", 1);
        state.ResumeTiming();
        if (!d.settle([&] {
                const LaunchpadAppInfo* app = d.listed(QStringLiteral("Written Application"));
                return app && app->hasIcon();
            }))
            return state.SkipWithError("the written entry was not listed with its icon");
        state.PauseTiming();
        QFile::remove(d.root + u'/' + name);
        if (!d.settle([&] { return !d.listed(QStringLiteral("Written Application")); }))
            return state.SkipWithError("the entry removed stayed listed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryOneEntryWritten)->Arg(35)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One entry of the folder removed; put back, untimed, after each round.
void BM_LibraryOneEntryRemoved(benchmark::State& state)
{
    LibraryDesk& d = desk(int(state.range(0)));
    if (!d.settled)
        return state.SkipWithError("the library did not settle");
    const QString name = QStringLiteral("org.example.App7.desktop");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(d.root + u'/' + name);
        state.ResumeTiming();
        if (!d.settle([&] { return !d.listed(QStringLiteral("Application 7")); }))
            return state.SkipWithError("the entry removed stayed listed");
        state.PauseTiming();
        d.write(name, "Application 7", 7);
        if (!d.settle([&] {
                const LaunchpadAppInfo* app = d.listed(QStringLiteral("Application 7"));
                return app && app->hasIcon();
            }))
            return state.SkipWithError("the entry put back was not listed with its icon");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryOneEntryRemoved)->Arg(35)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One entry of the folder rewritten in place under a name of its own each round.
void BM_LibraryOneEntryChanged(benchmark::State& state)
{
    LibraryDesk& d = desk(int(state.range(0)));
    if (!d.settled)
        return state.SkipWithError("the library did not settle");
    const QString name = QStringLiteral("org.example.App3.desktop");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray shown = "Changed Application " + QByteArray::number(++round);
        d.write(name, shown, 3);
        state.ResumeTiming();
        if (!d.settle([&] {
                const LaunchpadAppInfo* app = d.listed(QString::fromLatin1(shown));
                return app && app->hasIcon();
            }))
            return state.SkipWithError("the changed entry was not listed with its icon");
    }
}
BENCHMARK(BM_LibraryOneEntryChanged)->Arg(35)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A package of 40 entries put in place at once; removed again, untimed, after each round.
void BM_LibraryPackageInstalled(benchmark::State& state)
{
    LibraryDesk& d = desk(int(state.range(0)));
    if (!d.settled)
        return state.SkipWithError("the library did not settle");
    const auto packageName = [](int i) { return QStringLiteral("org.example.Package%1.desktop").arg(i); };
    const auto allListed = [&](bool listed) {
        for (int i = 0; i < packageEntries; ++i) {
            const LaunchpadAppInfo* app = d.listed(QStringLiteral("Package Application %1").arg(i));
            if (listed ? !(app && app->hasIcon()) : app != nullptr)
                return false;
        }
        return true;
    };
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < packageEntries; ++i)
            d.write(packageName(i), "Package Application " + QByteArray::number(i), 5000 + i);
        state.ResumeTiming();
        if (!d.settle([&] { return allListed(true); }))
            return state.SkipWithError("the package's entries were not listed with their icons");
        state.PauseTiming();
        for (int i = 0; i < packageEntries; ++i)
            QFile::remove(d.root + u'/' + packageName(i));
        if (!d.settle([&] { return allListed(false); }))
            return state.SkipWithError("the package's entries stayed listed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryPackageInstalled)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
