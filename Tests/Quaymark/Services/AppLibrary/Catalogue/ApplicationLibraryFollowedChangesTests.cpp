// The library over real desktop entries and real inotify events: after a folder event the check
// looks at the entries the event named alone, and what it publishes is what a walk of the folders
// would give; a change it cannot follow by name walks the folders again.
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"

#include "Files/InotifyFileEvents.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"
#include "Support/InotifyQueueFilling.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <functional>

namespace quaymark {
namespace {

class ApplicationLibraryFollowedChangesTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString root(int index) const { return dir.filePath(QStringLiteral("data%1/applications").arg(index)); }
    std::shared_ptr<platform::DesktopEntryApplicationCatalogue> makeCatalogue() const
    {
        platform::DesktopEntryApplicationCatalogue::Options options;
        options.roots = {root(1), root(2)};
        return std::make_shared<platform::DesktopEntryApplicationCatalogue>(options);
    }
    // `more`: further lines of the entry. Each file written gets a modification time of its own, later
    // than the one before, whatever the file system's time stamp resolution.
    void write(const QString& path, const QByteArray& name, const QByteArray& icon = "utilities-terminal",
               const QByteArray& more = {})
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/usr/bin/true --" + name.toLower()
                   + "\nIcon=" + icon + "\n" + more);
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(writtenAt.addSecs(++written), QFileDevice::FileModificationTime));
    }
    // Written beside and renamed over the entry, as package managers put files in place.
    void replace(const QString& path, const QByteArray& name, const QByteArray& icon = "utilities-terminal")
    {
        const QString staged = QFileInfo(path).absolutePath() + QStringLiteral("/.staged");
        write(staged, name, icon);
        ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);
    }

    std::unique_ptr<ApplicationLibraryService> makeService()
    {
        ApplicationLibraryService::Environment environment;
        environment.catalogue = catalogue;
        environment.scheduler = &scheduler;
        environment.fileEvents = fileEvents;
        environment.runner = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        auto made = std::make_unique<ApplicationLibraryService>(std::move(environment));
        ApplicationLibraryService::IconHooks hooks;
        hooks.preloadIcons = [](const QList<LaunchpadAppInfo>&) {};
        hooks.preloadChangedIcons = [this](const QList<LaunchpadAppInfo>& apps, const QList<LaunchpadAppInfo>& rows,
                                           const QSet<QString>& ids, const QList<LaunchpadAppInfo>& gone) {
            changedIcons = ids;
            // Every application read anew is among the rows told changed, as the list shows it.
            for (const LaunchpadAppInfo& app : apps) {
                if (!ids.contains(app.id))
                    continue;
                EXPECT_TRUE(std::any_of(rows.cbegin(), rows.cend(), [&](const LaunchpadAppInfo& row) {
                    return row.id == app.id && row.name == app.name && row.appURL == app.appURL;
                })) << app.name.toStdString();
            }
            goneIcons.clear();
            for (const LaunchpadAppInfo& app : gone)
                goneIcons.insert(app.id);
        };
        made->setIconHooks(hooks);
        return made;
    }
    void runJobs()
    {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
            QCoreApplication::processEvents();
        }
    }
    // Delivers the backend's events until one asked for a check, then runs it and what it starts.
    bool runCheckAfterEvents()
    {
        const QDeadlineTimer patience(30'000);
        while (jobs.empty() && !patience.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            scheduler.advance(ApplicationLibraryService::folderEventCheckDelay);
        }
        if (jobs.empty())
            return false;
        runJobs();
        return true;
    }
    // "name id" of each application listed.
    QStringList published() const
    {
        QStringList listed;
        for (const LaunchpadAppInfo& app : service->apps())
            listed << app.name + u' ' + app.id;
        return listed;
    }
    QSet<QString> listedIDs() const
    {
        QSet<QString> ids;
        for (const LaunchpadAppInfo& app : service->apps())
            ids.insert(app.id);
        return ids;
    }
    // What a walk of the folders now finds, through a catalogue of its own, in the list's order.
    QStringList walked() const
    {
        QList<LaunchpadAppRecord> records = ApplicationCatalogScan::scanApplicationCatalog(*makeCatalogue(), {}).records;
        ApplicationCatalogScan::sortByName(records);
        QStringList listed;
        for (const LaunchpadAppRecord& record : std::as_const(records))
            listed << record.name + u' ' + record.id;
        return listed;
    }
    // Every row's facts as the list shows them, and as a walk of the folders makes them.
    QList<LaunchpadAppRecord> publishedRecords() const
    {
        QList<LaunchpadAppRecord> records;
        for (const LaunchpadAppInfo& app : service->apps())
            records.append(LaunchpadAppRecord{app.id, app.name, app.bundleIdentifier, app.appURL, app.category, app.installedAt,
                                              app.lastUsedAt, app.searchNames});
        return records;
    }
    // `without`: an entry the list was not told of, left out of the walk (its dates weigh on the others').
    QList<LaunchpadAppRecord> walkedRecords(const QString& without) const
    {
        const auto fresh = makeCatalogue();
        QList<LaunchpadAppCatalogEntry> entries = fresh->entries();
        entries.removeIf([&](const LaunchpadAppCatalogEntry& entry) { return entry.path == without; });
        QList<LaunchpadAppRecord> records =
            ApplicationCatalogScan::scanApplicationCatalog(*fresh, {}, nullptr, std::move(entries)).snapshot.records;
        ApplicationCatalogScan::sortByName(records);
        return records;
    }
    // A picture of its own for an application.
    static QImage iconFor(const QString& id)
    {
        QImage icon(4, 4, QImage::Format_ARGB32);
        icon.fill(QColor::fromRgb(QRgb(qHash(id) | 0xff000000u)));
        return icon;
    }
    static QStringList names(const QStringList& listed)
    {
        QStringList names;
        for (const QString& app : listed)
            names << app.section(u' ', 0, -2);
        return names;
    }
    static QStringList indexedPaths(const platform::X11DesktopEntryIndex& index)
    {
        QStringList paths;
        for (const platform::X11DesktopEntry& entry : index.entries())
            paths << entry.path;
        return paths;
    }

    QTemporaryDir dir;
    const QDateTime writtenAt = QDateTime::currentDateTimeUtc().addDays(-1);
    int written = 0;
    std::shared_ptr<platform::DesktopEntryApplicationCatalogue> catalogue = makeCatalogue();
    std::shared_ptr<platform::InotifyFileEvents> fileEvents = std::make_shared<platform::InotifyFileEvents>();
    ManualScheduler scheduler;
    std::deque<std::function<void()>> jobs;
    QSet<QString> changedIcons;
    QSet<QString> goneIcons;
    std::unique_ptr<ApplicationLibraryService> service;
};

// Each change is followed by the entries it named, or by a walk where names do not say enough.
// An entry put into a subfolder without an event of the watched roots shows whether the folders
// were walked: only a walk finds it.
TEST_F(ApplicationLibraryFollowedChangesTest, TheCheckAfterAFolderEventPublishesWhatAWalkFinds)
{
    const struct {
        const char* name;
        std::function<void(ApplicationLibraryFollowedChangesTest&)> change;
        bool walks;
        QStringList shown;     // names the change makes appear
        QStringList gone;      // names it takes away
        QStringList newIcons;  // ids whose icons load again
        bool readTogether = true; // the change's events are read at once, as one event of the root
    } cases[] = {
        {"an entry written", [](auto& t) { t.write(t.root(1) + QStringLiteral("/fresh.desktop"), "Fresh"); }, false,
         {QStringLiteral("Fresh")}, {}, {QStringLiteral("bundle:fresh")}},
        {"an entry rewritten in place", [](auto& t) { t.write(t.root(1) + QStringLiteral("/beta.desktop"), "Bravo"); },
         false, {QStringLiteral("Bravo")}, {QStringLiteral("Beta")}, {QStringLiteral("bundle:beta")}},
        {"an entry removed", [](auto& t) { ASSERT_TRUE(QFile::remove(t.root(1) + QStringLiteral("/beta.desktop"))); }, false,
         {}, {QStringLiteral("Beta")}, {}},
        {"an entry renamed over", [](auto& t) { t.replace(t.root(1) + QStringLiteral("/beta.desktop"), "Bear"); }, false,
         {QStringLiteral("Bear")}, {QStringLiteral("Beta")}, {QStringLiteral("bundle:beta")}},
        {"an entry's icon changed", [](auto& t) { t.replace(t.root(1) + QStringLiteral("/beta.desktop"), "Beta", "web-browser"); },
         false, {}, {}, {QStringLiteral("bundle:beta")}},
        {"the first root's entry of an id removed", [](auto& t) { ASSERT_TRUE(QFile::remove(t.root(1) + QStringLiteral("/shared.desktop"))); },
         false, {QStringLiteral("Shared Below")}, {QStringLiteral("Shared Above")}, {QStringLiteral("bundle:shared")}},
        {"an entry of an id written above the second root's", [](auto& t) { t.write(t.root(1) + QStringLiteral("/gamma.desktop"), "Gamma Above"); },
         false, {QStringLiteral("Gamma Above")}, {QStringLiteral("Gamma")}, {QStringLiteral("bundle:gamma")}},
        {"a subfolder removed", [](auto& t) { ASSERT_TRUE(QDir(t.root(1) + QStringLiteral("/kde")).removeRecursively()); }, true,
         {}, {QStringLiteral("Konsole")}, {}},
        {"a subfolder's id written in the root", [](auto& t) { t.write(t.root(1) + QStringLiteral("/kde-konsole.desktop"), "Konsole Top"); },
         true, {}, {QStringLiteral("Konsole Top")}, {}},
        {"an entry renamed past the others", [](auto& t) { t.write(t.root(1) + QStringLiteral("/beta.desktop"), "Zulu"); },
         false, {QStringLiteral("Zulu")}, {QStringLiteral("Beta")}, {QStringLiteral("bundle:beta")}},
        {"an entry written with another's name", [](auto& t) { t.write(t.root(1) + QStringLiteral("/aardvark.desktop"), "Gamma"); },
         false, {}, {}, {QStringLiteral("bundle:aardvark")}},
        {"an entry hidden", [](auto& t) { t.write(t.root(1) + QStringLiteral("/beta.desktop"), "Beta", "utilities-terminal", "NoDisplay=true\n"); },
         false, {}, {QStringLiteral("Beta")}, {}},
        {"an entry shown in another desktop alone",
         [](auto& t) { t.write(t.root(1) + QStringLiteral("/beta.desktop"), "Beta", "utilities-terminal", "OnlyShowIn=Elsewhere;\n"); },
         false, {}, {QStringLiteral("Beta")}, {}},
        {"a hidden entry shown", [](auto& t) { t.write(t.root(2) + QStringLiteral("/hidden.desktop"), "Hidden"); }, false,
         {QStringLiteral("Hidden")}, {}, {QStringLiteral("bundle:hidden")}},
        {"the entry an id's first hides rewritten", [](auto& t) { t.write(t.root(2) + QStringLiteral("/shared.desktop"), "Shared Changed"); },
         false, {}, {QStringLiteral("Shared Changed")}, {}},
        {"an entry renamed to the front", [](auto& t) { t.write(t.root(1) + QStringLiteral("/beta.desktop"), "Aaron"); }, false,
         {QStringLiteral("Aaron")}, {QStringLiteral("Beta")}, {QStringLiteral("bundle:beta")}},
        {"the last entry renamed into the middle", [](auto& t) { t.write(t.root(2) + QStringLiteral("/zeta.desktop"), "Delta"); }, false,
         {QStringLiteral("Delta")}, {QStringLiteral("Zeta")}, {QStringLiteral("bundle:zeta")}},
        {"an entry renamed in case alone", [](auto& t) { t.write(t.root(1) + QStringLiteral("/beta.desktop"), "BETA"); }, false,
         {QStringLiteral("BETA")}, {QStringLiteral("Beta")}, {QStringLiteral("bundle:beta")}},
        {"an entry written whose name is another's but for case",
         [](auto& t) { t.write(t.root(1) + QStringLiteral("/alike.desktop"), "alpha"); }, false, {QStringLiteral("alpha")}, {},
         {QStringLiteral("bundle:alike")}},
        {"an entry renamed with an accent, placed by the locale's order",
         [](auto& t) { t.write(t.root(2) + QStringLiteral("/zeta.desktop"), "\xc3\x81" "baco"); }, false, {QStringLiteral("\u00c1baco")},
         {QStringLiteral("Zeta")}, {QStringLiteral("bundle:zeta")}},
        {"entries whose numbers order them by value",
         [](auto& t) {
             t.write(t.root(1) + QStringLiteral("/number10.desktop"), "Gamma 10");
             t.write(t.root(1) + QStringLiteral("/number9.desktop"), "Gamma 9");
         },
         false, {QStringLiteral("Gamma 10"), QStringLiteral("Gamma 9")}, {},
         {QStringLiteral("bundle:number10"), QStringLiteral("bundle:number9")}},
        {"a hidden entry renamed", [](auto& t) {
             t.write(t.root(2) + QStringLiteral("/hidden.desktop"), "Hidden Again", "utilities-terminal", "NoDisplay=true\n"); },
         false, {}, {QStringLiteral("Hidden Again")}, {}},
        {"an entry renamed past the others, one written and one removed",
         [](auto& t) {
             t.write(t.root(1) + QStringLiteral("/beta.desktop"), "Zulu");
             t.write(t.root(1) + QStringLiteral("/fresh.desktop"), "Fresh");
             ASSERT_TRUE(QFile::remove(t.root(1) + QStringLiteral("/alpha.desktop")));
         },
         false, {QStringLiteral("Zulu"), QStringLiteral("Fresh")}, {QStringLiteral("Beta"), QStringLiteral("Alpha")},
         {QStringLiteral("bundle:beta"), QStringLiteral("bundle:fresh")}},
        {"the backend lost events", [](auto& t) { ASSERT_TRUE(test_inotify::overflowQueue(*t.fileEvents, t.root(2))); }, true, {}, {}, {}, false},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        write(root(1) + QStringLiteral("/alpha.desktop"), "Alpha");
        write(root(1) + QStringLiteral("/beta.desktop"), "Beta");
        write(root(1) + QStringLiteral("/shared.desktop"), "Shared Above");
        write(root(1) + QStringLiteral("/kde/konsole.desktop"), "Konsole");
        ASSERT_TRUE(QDir().mkpath(root(1) + QStringLiteral("/gnome")));
        write(root(2) + QStringLiteral("/shared.desktop"), "Shared Below");
        write(root(2) + QStringLiteral("/gamma.desktop"), "Gamma");
        write(root(2) + QStringLiteral("/zeta.desktop"), "Zeta");
        write(root(2) + QStringLiteral("/hidden.desktop"), "Hidden", "utilities-terminal", "NoDisplay=true\n");
        catalogue = makeCatalogue();
        jobs.clear();
        service = makeService();
        service->startWatchingCatalogue();
        runJobs();
        service->refreshIfNeeded(true);
        runJobs();
        const QStringList before = names(published());
        const QSet<QString> idsBefore = listedIDs();
        ASSERT_TRUE(before.contains(QStringLiteral("Beta")));
        QHash<QString, QImage> icons;
        for (const QString& id : idsBefore)
            icons.insert(id, iconFor(id));
        service->setIcons(icons);

        write(root(1) + QStringLiteral("/gnome/unheard.desktop"), "Unheard");
        changedIcons.clear();
        if (!step.readTogether) {
            step.change(*this);
        } else {
            test_inotify::InotifyReadHold hold(*fileEvents);
            ASSERT_TRUE(test_inotify::wakeIntoHold(hold, root(1)));
            step.change(*this);
        }
        ASSERT_TRUE(runCheckAfterEvents());
        ASSERT_FALSE(service->isLoading());

        // In the list's order, equal names by the walk's order.
        const QStringList listed = published();
        QStringList found = walked();
        const QString unheard = QStringLiteral("Unheard bundle:gnome-unheard");
        ASSERT_TRUE(found.contains(unheard));
        EXPECT_EQ(listed.contains(unheard), step.walks);
        if (!step.walks)
            found.removeAll(unheard);
        EXPECT_EQ(listed, found);
        // Every fact of every row is what a fresh list has; the icons stand by id.
        EXPECT_TRUE(publishedRecords() == walkedRecords(step.walks ? QString() : root(1) + QStringLiteral("/gnome/unheard.desktop")));
        for (const LaunchpadAppInfo& app : service->apps())
            EXPECT_EQ(app.icon, idsBefore.contains(app.id) ? iconFor(app.id) : QImage()) << app.name.toStdString();
        // The signature the next check compares with is that of the entries found.
        LaunchpadAppCatalogSignature expectedSignature = ApplicationCatalogScan::catalogSignature(makeCatalogue()->entries());
        if (!step.walks)
            expectedSignature.apps.removeIf([&](const LaunchpadAppSignature& app) { return app.path.endsWith(QStringLiteral("/gnome/unheard.desktop")); });
        ASSERT_TRUE(service->catalogSignature().has_value());
        EXPECT_EQ(*service->catalogSignature(), expectedSignature);
        const QStringList shownNames = names(listed);
        for (const QString& name : step.shown)
            EXPECT_TRUE(shownNames.contains(name) && !before.contains(name)) << name.toStdString();
        for (const QString& name : step.gone)
            EXPECT_FALSE(shownNames.contains(name)) << name.toStdString();
        if (!step.walks) {
            EXPECT_EQ(changedIcons, QSet<QString>(step.newIcons.cbegin(), step.newIcons.cend()));
            // The icons are told the rows that left the list.
            EXPECT_EQ(goneIcons, idsBefore - listedIDs());
        }
        // The launcher and window matching see the entries a walk finds.
        const auto walkedCatalogue = makeCatalogue();
        walkedCatalogue->entries();
        QStringList walkedPaths = indexedPaths(*walkedCatalogue->index()->current());
        if (!step.walks)
            walkedPaths.removeAll(root(1) + QStringLiteral("/gnome/unheard.desktop"));
        EXPECT_EQ(indexedPaths(*catalogue->index()->current()), walkedPaths);
        for (const QString& name : step.shown)
            EXPECT_TRUE(std::any_of(catalogue->index()->current()->entries().begin(), catalogue->index()->current()->entries().end(),
                                    [&](const platform::X11DesktopEntry& entry) { return entry.name == name; }))
                << name.toStdString();
        service.reset();
    }
}

} // namespace
} // namespace quaymark
