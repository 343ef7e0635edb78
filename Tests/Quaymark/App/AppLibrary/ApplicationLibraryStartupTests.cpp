// The program on the demo desktop asks for the catalogue 2 s after start-up and lists the demo's
// applications from their desktop entries, named, categorised and sorted; an entry written into
// the user's applications folder while it runs is listed with its icon, and once removed, leaves
// the list and its icon's file leaves the program's icon cache.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>

#include <functional>

namespace quaymark {
namespace {

class ApplicationLibraryStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // No folder of the machine's own applications is read.
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        previousDataDirs.reset();
    }
    // Runs the program's events and clock until `done` holds or a generous deadline passed.
    bool runUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            scheduler.advance(std::chrono::milliseconds(500));
            QThread::msleep(2);
        }
        return done();
    }
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
};

TEST_F(ApplicationLibraryStartupTest, TheDemoDesktopsApplicationsArePublishedTwoSecondsAfterStartUp)
{
    loadDemoDesktop();
    startDelegate();
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->isLoading()) << "nothing is asked before the 2 s";
    scheduler.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(library->isLoading());
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (library->isLoading() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    ASSERT_FALSE(library->isLoading());

    QStringList ids, names;
    for (const LaunchpadAppInfo& app : library->apps()) {
        ids << app.id;
        names << app.name;
    }
    for (const char* bundle : {"com.apple.Safari", "com.google.Chrome", "com.apple.calculator", "com.microsoft.VSCode"})
        EXPECT_TRUE(ids.contains(QStringLiteral("bundle:") + QLatin1String(bundle))) << bundle;
    EXPECT_EQ(library->apps().size(), 17);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);
    const auto code = std::find_if(library->apps().begin(), library->apps().end(),
                                   [](const LaunchpadAppInfo& app) { return app.id == QStringLiteral("bundle:com.microsoft.VSCode"); });
    ASSERT_NE(code, library->apps().end());
    EXPECT_EQ(code->category.id, QStringLiteral("developer-tools"));
    EXPECT_TRUE(code->searchNames.contains(QStringLiteral("Text Editor")));
    EXPECT_TRUE(code->appURL.toLocalFile().endsWith(QStringLiteral("/Demo/applications/com.microsoft.VSCode.desktop")));
}

TEST_F(ApplicationLibraryStartupTest, AnEntryWrittenWhileTheProgramRunsIsListedWithItsIconAndLeavesWithItsIconFile)
{
    // An icon theme of the user's own, and the folder of the user's entries, before the start.
    const QString theme = dir.filePath(QStringLiteral("data-home/icons/hicolor"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();
    const QString iconFile = theme + QStringLiteral("/48x48/apps/quaymark-written-icon.png");
    QImage green(48, 48, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    ASSERT_TRUE(green.save(iconFile));
    const QString applications = dir.filePath(QStringLiteral("data-home/applications"));
    ASSERT_TRUE(QDir().mkpath(applications));

    loadDemoDesktop();
    startDelegate();
    ApplicationLibraryService* library = delegate->applicationLibrary();
    ApplicationLibraryIcons* icons = delegate->applicationLibraryIcons();
    ASSERT_NE(library, nullptr);
    ASSERT_NE(icons, nullptr);
    const auto settled = [&] { return !library->apps().isEmpty() && !library->isLoading() && !library->hasCatalogCheckTask(); };
    ASSERT_TRUE(runUntil(settled));
    const qsizetype listedBefore = library->apps().size();

    const QString entry = applications + QStringLiteral("/org.example.Written.desktop");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Written Editor\nExec=written-editor\nIcon=quaymark-written-icon\n");
    file.close();
    const auto written = [&]() -> const LaunchpadAppInfo* {
        for (const LaunchpadAppInfo& app : library->apps())
            if (app.name == QStringLiteral("Written Editor"))
                return &app;
        return nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return written() && written()->hasIcon() && settled(); }));
    EXPECT_EQ(library->apps().size(), listedBefore + 1);
    EXPECT_EQ(QColor(written()->icon.pixel(64, 64)), QColor(0, 200, 0));
    EXPECT_EQ(library->lastScanEntriesRead(), 1) << "the other entries were not read again";
    const QString cache = dir.filePath(QStringLiteral("cache/quaymark/AppIcons"));
    const QString prefix = ApplicationIconDiskCache::iconPrefix(iconFile);
    const auto iconFiles = [&] { return QDir(cache).entryList({prefix + u'*'}, QDir::Files).size(); };
    ASSERT_TRUE(runUntil([&] { return iconFiles() == 1; }));
    const qsizetype cachedBefore = QDir(cache).entryList(QDir::Files).size();

    ASSERT_TRUE(QFile::remove(entry));
    ASSERT_TRUE(runUntil([&] { return !written() && settled(); }));
    EXPECT_EQ(library->apps().size(), listedBefore);
    ASSERT_TRUE(runUntil([&] { return iconFiles() == 0 && !icons->isLoading(); }));
    EXPECT_GE(QDir(cache).entryList(QDir::Files).size(), cachedBefore - 1) << "the other icons' files stay";
}

} // namespace
} // namespace quaymark
