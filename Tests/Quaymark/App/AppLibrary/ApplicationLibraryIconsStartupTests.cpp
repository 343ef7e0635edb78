#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>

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
    // Runs the event loop and the pauses until a batch the spy saw holds the icon of `id` (the
    // library's own preloading sends batches of the demo's applications too), or the generous
    // deadline passed; the icon, when one came.
    std::optional<QImage> waitForIcon(QSignalSpy& spy, const QString& id)
    {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            for (const QList<QVariant>& batch : std::as_const(spy)) {
                const QHash<QString, QImage> loaded = batch.at(0).value<QHash<QString, QImage>>();
                if (loaded.contains(id))
                    return loaded.value(id);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedIcon);
            QThread::msleep(2);
        }
        return std::nullopt;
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
    const std::optional<QImage> loaded = waitForIcon(spy, QStringLiteral("bundle:startup-editor"));
    ASSERT_TRUE(loaded.has_value());
    const QImage icon = *loaded;
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(QColor(icon.pixel(64, 64)), QColor(0, 200, 0));
    EXPECT_TRUE(icons->requestIcon("bundle:startup-editor", url));

    // One cache file for the entry's icon (its name starts with the icon file path's hash), beside
    // those of the demo's applications that the library preloaded.
    const QString iconPrefix = QString::fromLatin1(
        QCryptographicHash::hash(dir.filePath("data-home/icons/hicolor/48x48/apps/quaymark-startup-icon.png").toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
    // The demo's icons may still be written beside it: a file being written has a temporary name
    // until it is complete, so the folder is read once no write is under way.
    const auto listing = [&] { return QDir(dir.filePath("cache/quaymark/AppIcons")).entryList(QDir::Files); };
    QDeadlineTimer settled(60000);
    QStringList files = listing();
    while (!settled.hasExpired() && !std::all_of(files.cbegin(), files.cend(), ApplicationIconDiskCache::isCacheFileName)) {
        QTest::qWait(20);
        files = listing();
    }
    for (const QString& file : files)
        EXPECT_TRUE(ApplicationIconDiskCache::isCacheFileName(file)) << file.toStdString();
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^") + iconPrefix)).size(), 1);
}

} // namespace
