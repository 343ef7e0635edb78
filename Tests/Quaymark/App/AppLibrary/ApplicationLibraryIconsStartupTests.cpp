#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/ApplicationLibraryIcons.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

// The started program loads an application's icon through its icon theme off the main thread,
// hands it back by id and keeps its PNG in the program's cache folder.

using namespace quaymark;

namespace {

class ApplicationLibraryIconsStartup : public DemoDesktopStartup {
protected:
    void writeFile(const QString& relative, const QByteArray& contents)
    {
        QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
        QFile file(dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Runs the event loop and the pauses until the spy saw a batch or the generous deadline passed.
    bool waitForBatch(QSignalSpy& spy)
    {
        QDeadlineTimer deadline(60000);
        while (spy.isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedIcon);
            QThread::msleep(2);
        }
        return !spy.isEmpty();
    }
};

TEST_F(ApplicationLibraryIconsStartup, AnEntrysThemeIconLoadsIntoTheCacheFolder)
{
    ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    ASSERT_NO_FATAL_FAILURE(startDelegate());
    ApplicationLibraryIcons* icons = delegate->applicationLibraryIcons();
    ASSERT_NE(icons, nullptr);

    // An icon of the user's own hicolor folder, beside the system's hicolor index.
    QImage green(48, 48, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    QDir().mkpath(dir.filePath("data-home/icons/hicolor/48x48/apps"));
    ASSERT_TRUE(green.save(dir.filePath("data-home/icons/hicolor/48x48/apps/quaymark-startup-icon.png")));
    ASSERT_NO_FATAL_FAILURE(writeFile("data-home/applications/startup-editor.desktop",
                                      "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\nIcon=quaymark-startup-icon\n"));

    QSignalSpy spy(icons, &ApplicationLibraryIcons::iconsLoaded);
    const QUrl url = QUrl::fromLocalFile(dir.filePath("data-home/applications/startup-editor.desktop"));
    EXPECT_FALSE(icons->requestIcon("bundle:startup-editor", url));
    ASSERT_TRUE(waitForBatch(spy));
    const QHash<QString, QImage> loaded = spy.first().at(0).value<QHash<QString, QImage>>();
    ASSERT_TRUE(loaded.contains("bundle:startup-editor"));
    const QImage icon = loaded.value("bundle:startup-editor");
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(QColor(icon.pixel(64, 64)), QColor(0, 200, 0));
    EXPECT_TRUE(icons->requestIcon("bundle:startup-editor", url));

    const QStringList files = QDir(dir.filePath("cache/quaymark/AppIcons")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(ApplicationIconDiskCache::isCacheFileName(files.first()));
}

} // namespace
