// The drawer's file icons and thumbnails as start-up installs them: a picture in the home folder
// is thumbnailed into the desktop's thumbnail cache (a temporary one), and every file has an icon;
// a PDF's first page is drawn by the PDF module, which start-up leaves unloaded.
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"
#include "Support/MappedLibraries.hpp"

#include "Freedesktop/Files/FreedesktopThumbnails.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/FileList/FinderDrawerIconFactory.hpp"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

namespace quaymark {
namespace {

class FinderDrawerFileImagesStartupTest : public FinderDrawerStartupFixture {
protected:
    void prepareHome() override
    {
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        m_hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath("cache").toUtf8());
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        ASSERT_TRUE(picture.save(QDir(home.path()).filePath("picture.png")));
    }
    void TearDown() override
    {
        FinderDrawerStartupFixture::TearDown();
        if (m_hadCache)
            qputenv("XDG_CACHE_HOME", m_previousCache);
        else
            qunsetenv("XDG_CACHE_HOME");
    }

private:
    QByteArray m_previousCache;
    bool m_hadCache = false;
};

TEST_F(FinderDrawerFileImagesStartupTest, TheDrawersFilesGetIconsAndThumbnails)
{
    FinderDrawerThumbnailService* thumbnails = FinderDrawerThumbnailService::shared();
    FinderDrawerIconFactory* icons = FinderDrawerIconFactory::shared();
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_NE(icons, nullptr);

    const QString path = QDir(home.path()).filePath("picture.png");
    const FinderDrawerFileItem item = FinderDrawerThumbnailService::fileItem(path);
    EXPECT_EQ(icons->icon(item, 72).size(), QSize(72, 72));
    QImage made;
    thumbnails->request(item, QSize(72, 72), [&](QImage image) { made = std::move(image); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made.isNull(); }, 30000));
    // 300 x 200 stored at 128 x 85, then fitted into the request.
    EXPECT_EQ(made.width(), 72);
    EXPECT_NEAR(made.height(), 48, 1);
    const QString stored = QDir(home.path()).filePath(
        "cache/thumbnails/normal/" + platform::FreedesktopThumbnails::fileNameOf(platform::FreedesktopThumbnails::uriOf(path)));
    EXPECT_TRUE(QFileInfo::exists(stored));
}

TEST_F(FinderDrawerFileImagesStartupTest, APdfsFirstPageIsDrawnByAModuleStartUpLeftUnloaded)
{
    if (!QUAYMARK_HAS_PDF_MODULE)
        GTEST_SKIP() << "built without poppler";
    EXPECT_FALSE(testing::mapsLibrary("libpoppler")) << "start-up loaded poppler";
    FinderDrawerThumbnailService* thumbnails = FinderDrawerThumbnailService::shared();
    ASSERT_NE(thumbnails, nullptr);
    const QString path = QDir(home.path()).filePath("letter.pdf");
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::black);
    }
    QImage made;
    thumbnails->request(FinderDrawerThumbnailService::fileItem(path), QSize(72, 72), [&](QImage image) { made = std::move(image); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made.isNull(); }, 30000));
    EXPECT_EQ(made.height(), 72) << "a portrait page fills the height";
    EXPECT_LT(made.width(), made.height());
    EXPECT_LT(qGray(made.pixel(made.width() / 2, made.height() / 4)), 60) << "the black upper half";
    EXPECT_TRUE(testing::mapsLibrary("libpoppler-qt6"));
}

} // namespace
} // namespace quaymark
