// The desktop's thumbnail cache: stored pictures used while they describe the file's version,
// stale ones made again, fail entries respected, new ones stored privately.
#include "Freedesktop/Files/FreedesktopThumbnails.hpp"
#include "Freedesktop/Files/PngTextChunks.hpp"
#include "Support/MappedLibraries.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quaymark::platform;

namespace {

QImage filledImage(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

bool writePng(const QString& path, QImage image, const QHash<QString, QString>& texts = {})
{
    for (auto it = texts.begin(); it != texts.end(); ++it)
        image.setText(it.key(), it.value());
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

qint64 mtimeOf(const QString& path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

mode_t modeOf(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 0777;
}

bool isMostly(const QImage& image, QColor color)
{
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(middle.red() - color.red()) < 8 && std::abs(middle.green() - color.green()) < 8
           && std::abs(middle.blue() - color.blue()) < 8;
}

class FreedesktopThumbnailsTest : public ::testing::Test {
protected:
    QString cacheRoot() const { return cache.path() + QStringLiteral("/thumbnails"); }
    QString source(const QString& name) const { return files.filePath(name); }
    QString entryFor(const QString& path, const QString& folder) const
    {
        return cacheRoot() + QLatin1Char('/') + folder + QLatin1Char('/')
               + FreedesktopThumbnails::fileNameOf(FreedesktopThumbnails::uriOf(QFileInfo(path).absoluteFilePath()));
    }
    QHash<QString, QString> describing(const QString& path, qint64 mtime) const
    {
        return {{QStringLiteral("Thumb::URI"), QString::fromUtf8(FreedesktopThumbnails::uriOf(QFileInfo(path).absoluteFilePath()))},
                {QStringLiteral("Thumb::MTime"), QString::number(mtime)}};
    }

    QTemporaryDir cache;
    QTemporaryDir files;
    FreedesktopThumbnails thumbnails{cacheRoot()};
};

TEST_F(FreedesktopThumbnailsTest, AValidStoredThumbnailIsUsedWithoutDecodingTheFile)
{
    // The file itself cannot be decoded: only the stored picture can answer.
    const QString path = source(QStringLiteral("holiday photo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    ASSERT_TRUE(writePng(entryFor(path, "normal"), filledImage({128, 96}, Qt::blue), describing(path, mtimeOf(path))));

    const auto image = thumbnails.thumbnail(path, QSize(72, 72));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(isMostly(*image, Qt::blue));
    EXPECT_EQ(image->size(), QSize(72, 54)) << "scaled to fit the request";

    // A larger stored picture serves a smaller request too; a smaller one does not serve a larger.
    ASSERT_TRUE(writePng(entryFor(path, "large"), filledImage({256, 256}, Qt::yellow), describing(path, mtimeOf(path))));
    ASSERT_TRUE(QFile::remove(entryFor(path, "normal")));
    const auto fromLarge = thumbnails.thumbnail(path, QSize(72, 72));
    ASSERT_TRUE(fromLarge.has_value());
    EXPECT_TRUE(isMostly(*fromLarge, Qt::yellow));
    EXPECT_FALSE(thumbnails.thumbnail(path, QSize(360, 260)).has_value()) << "x-large is missing and the file cannot be decoded";
}

TEST_F(FreedesktopThumbnailsTest, AStaleThumbnailIsMadeAgainAndReplaced)
{
    const QString path = source(QStringLiteral("red.png"));
    ASSERT_TRUE(writePng(path, filledImage({400, 200}, Qt::red)));
    const QString entry = entryFor(path, "normal");
    ASSERT_TRUE(writePng(entry, filledImage({128, 64}, Qt::blue), describing(path, mtimeOf(path) - 60)));

    const auto image = thumbnails.thumbnail(path, QSize(72, 72));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(isMostly(*image, Qt::red));
    QFile stored(entry);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray png = stored.readAll();
    EXPECT_TRUE(FreedesktopThumbnails::describes(png, FreedesktopThumbnails::uriOf(path), mtimeOf(path)));
    EXPECT_TRUE(isMostly(QImage::fromData(png), Qt::red));
}

TEST_F(FreedesktopThumbnailsTest, FailEntriesOfTheFilesVersionAreRespected)
{
    struct Case {
        const char* name;
        qint64 failAge; // seconds the fail entry is older than the file
        bool made;
    };
    const Case cases[] = {{"current fail entry", 0, false}, {"fail entry of an older version", 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = source(QStringLiteral("%1.png").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(writePng(path, filledImage({64, 64}, Qt::green)));
        ASSERT_TRUE(writePng(entryFor(path, "fail/other-viewer"), filledImage({1, 1}, Qt::transparent),
                             describing(path, mtimeOf(path) - c.failAge)));
        EXPECT_EQ(thumbnails.thumbnail(path, QSize(72, 72)).has_value(), c.made);
        EXPECT_EQ(QFileInfo::exists(entryFor(path, "normal")), c.made);
    }
}

TEST_F(FreedesktopThumbnailsTest, ANewThumbnailIsStoredPrivatelyUnderItsSizesFolder)
{
    const QString path = source(QStringLiteral("wide.jpg"));
    ASSERT_TRUE(filledImage({2000, 1000}, QColor(200, 120, 40)).save(path, "JPEG"));

    const auto image = thumbnails.thumbnail(path, QSize(720, 520));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(512, 256)) << "x-large at most";
    const QString entry = entryFor(path, "x-large");
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(modeOf(entry), 0600u);
    EXPECT_EQ(modeOf(cacheRoot()), 0700u);
    EXPECT_EQ(modeOf(cacheRoot() + "/x-large"), 0700u);
    EXPECT_EQ(QDir(cacheRoot() + "/x-large").entryList(QDir::Files), QStringList{QFileInfo(entry).fileName()})
        << "no temporary file is left behind";
    QFile stored(entry);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const auto texts = PngTextChunks::read(stored.readAll());
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->value("Thumb::URI"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    EXPECT_EQ(texts->value("Thumb::MTime").toLongLong(), mtimeOf(path));
    EXPECT_EQ(texts->value("Thumb::Size").toLongLong(), QFileInfo(path).size());
}

// The PDF module (poppler) is loaded by the first PDF drawn, not before.
TEST_F(FreedesktopThumbnailsTest, APdfsFirstPageIsDrawn)
{
    if (!QUAYMARK_HAS_PDF_MODULE)
        GTEST_SKIP() << "built without poppler";
    EXPECT_FALSE(quaymark::testing::mapsLibrary("libpoppler")) << "poppler is loaded before a PDF is drawn";
    ASSERT_TRUE(FreedesktopThumbnails::readsPdf()) << "the PDF module beside the program does not load";
    const QString path = source(QStringLiteral("letter.pdf"));
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::black);
    }
    const auto image = thumbnails.thumbnail(path, QSize(72, 72));
    ASSERT_TRUE(image.has_value());
    EXPECT_LE(image->width(), 72);
    EXPECT_EQ(image->height(), 72) << "a portrait page fills the height";
    EXPECT_LT(image->width(), image->height());
    EXPECT_LT(qGray(image->pixel(image->width() / 2, image->height() / 4)), 60) << "the black upper half";
    EXPECT_GT(qGray(image->pixel(image->width() / 2, image->height() * 3 / 4)), 200) << "the white lower half";
    EXPECT_TRUE(QFileInfo::exists(entryFor(path, "normal")));
    EXPECT_TRUE(quaymark::testing::mapsLibrary("libpoppler-qt6"));
}

TEST_F(FreedesktopThumbnailsTest, AFileThatFailsToDecodeGetsItsOwnFailEntry)
{
    const QString path = source(QStringLiteral("broken.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    filledImage({64, 64}, Qt::red).save(&buffer, "PNG");
    file.write(png.left(60)); // the header, then nothing
    file.close();

    EXPECT_FALSE(thumbnails.thumbnail(path, QSize(72, 72)).has_value());
    const QString fail = entryFor(path, "fail/quaymark");
    ASSERT_TRUE(QFileInfo::exists(fail));
    QFile stored(fail);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(FreedesktopThumbnails::describes(stored.readAll(), FreedesktopThumbnails::uriOf(path), mtimeOf(path)));
    EXPECT_EQ(modeOf(cacheRoot() + "/fail"), 0700u);
    EXPECT_FALSE(QFileInfo::exists(entryFor(path, "normal")));
}

TEST_F(FreedesktopThumbnailsTest, FilesWithoutAReaderAndMissingFilesHaveNone)
{
    const QString text = source(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain words");
    file.close();
    EXPECT_FALSE(thumbnails.thumbnail(text, QSize(72, 72)).has_value());
    EXPECT_FALSE(thumbnails.thumbnail(source(QStringLiteral("gone.png")), QSize(72, 72)).has_value());
    EXPECT_FALSE(QFileInfo::exists(cacheRoot() + "/fail")) << "no reader is not a failure";
}

TEST(FreedesktopThumbnailFlavourTest, TheSmallestFolderThatHoldsTheRequest)
{
    struct Case {
        QSize size;
        const char* folder;
        int edge;
    };
    const Case cases[] = {{{72, 72}, "normal", 128},    {{128, 100}, "normal", 128}, {{129, 10}, "large", 256},
                          {{360, 260}, "x-large", 512}, {{720, 520}, "x-large", 512}};
    for (const Case& c : cases) {
        const auto flavour = FreedesktopThumbnails::flavourFor(c.size);
        EXPECT_EQ(flavour.folder, QString::fromLatin1(c.folder)) << c.size.width();
        EXPECT_EQ(flavour.edge, c.edge);
    }
    EXPECT_EQ(FreedesktopThumbnails::uriOf("/home/a b/ü.png"), QByteArray("file:///home/a%20b/%C3%BC.png"));
    EXPECT_EQ(FreedesktopThumbnails::fileNameOf("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697.png");
}

// PNG chunks built by hand: length, type, data, a CRC the reader does not check.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    chunk.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    chunk.append(type).append(data).append(QByteArray(4, '\0'));
    return chunk;
}

QByteArray pngOf(const QList<QByteArray>& chunks, bool withEnd = true)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", QByteArray(13, '\1'));
    for (const QByteArray& chunk : chunks)
        png += chunk;
    if (withEnd)
        png += pngChunk("IEND", {});
    return png;
}

TEST(PngTextChunksTest, ReadsTextChunksAndRejectsWhatIsNotAPng)
{
    const QByteArray latin = QByteArray("Thumb::URI\0file:///a.png", 24);
    const QByteArray international = QByteArray("Title\0\0\0en\0Titel\0", 17) + QByteArray("Übersicht");
    const QByteArray compressed = QByteArray("Comment\0\1\0\0\0", 12) + QByteArray("not a zlib stream");
    // A zTXt chunk: keyword, method 0, the zlib stream (qCompress with its 4-byte length dropped).
    const QByteArray longUri = "file:///home/someone/a/rather/long/folder/name/for/a/picture.png";
    const QByteArray zipped = QByteArray("Thumb::Long\0\0", 13) + qCompress(longUri).mid(4);
    const auto texts = PngTextChunks::read(pngOf({pngChunk("tEXt", latin), pngChunk("IDAT", QByteArray(100, 'x')),
                                                  pngChunk("iTXt", international), pngChunk("iTXt", compressed),
                                                  pngChunk("zTXt", zipped),
                                                  pngChunk("tEXt", QByteArray("Thumb::URI\0second", 17))}));
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->value("Thumb::URI"), "file:///a.png") << "the first of a keyword stays";
    EXPECT_EQ(texts->value("Title"), QString::fromUtf8("Übersicht"));
    EXPECT_FALSE(texts->contains("Comment")) << "malformed compressed text is skipped";
    EXPECT_EQ(texts->value("Thumb::Long"), QString::fromLatin1(longUri));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray tooLong = pngOf({});
    tooLong[8 + 3] = char(0x7f); // IHDR claims more than there is
    const Case rejected[] = {{"empty", {}},
                             {"not a png", QByteArray("GIF89a........................")},
                             {"no end chunk", pngOf({pngChunk("tEXt", latin)}, false)},
                             {"length past the end", tooLong}};
    for (const Case& c : rejected)
        EXPECT_FALSE(PngTextChunks::read(c.bytes).has_value()) << c.name;

    const QByteArray keywordless = QByteArray("\0value", 6);
    const auto without = PngTextChunks::read(pngOf({pngChunk("tEXt", keywordless)}));
    ASSERT_TRUE(without.has_value());
    EXPECT_TRUE(without->isEmpty());
}

// Each bound of the reader holds at its value and rejects or drops one past it.
TEST(PngTextChunksTest, BoundsHoldAtTheirValueAndOnePast)
{
    const auto textChunk = [](const QByteArray& keyword, const QByteArray& text) {
        return pngChunk("tEXt", keyword + QByteArray(1, '\0') + text);
    };
    const auto zippedChunk = [](const QByteArray& keyword, const QByteArray& text) {
        return pngChunk("zTXt", keyword + QByteArray(2, '\0') + qCompress(text).mid(4));
    };
    // IHDR and IEND count among the chunks.
    const auto withChunks = [](int chunks) { return pngOf(QList<QByteArray>(chunks - 2, pngChunk("IDAT", "x"))); };
    const auto withEntries = [&](int entries) {
        QList<QByteArray> chunks;
        for (int i = 0; i < entries; ++i)
            chunks.append(textChunk("k" + QByteArray::number(i), "v"));
        return pngOf(chunks);
    };
    const qsizetype text = PngTextChunks::kMaximumTextBytes;
    struct Case {
        const char* name;
        QByteArray png;
        bool read;         // the file is read at all
        qsizetype entries; // entries it gives
    };
    const Case cases[] = {
        {"most chunks", withChunks(PngTextChunks::kMaximumChunks), true, 0},
        {"one chunk too many", withChunks(PngTextChunks::kMaximumChunks + 1), false, 0},
        {"most entries", withEntries(PngTextChunks::kMaximumEntries), true, PngTextChunks::kMaximumEntries},
        {"one entry too many", withEntries(PngTextChunks::kMaximumEntries + 1), true, PngTextChunks::kMaximumEntries},
        {"longest text", pngOf({textChunk("t", QByteArray(text, 'a'))}), true, 1},
        {"text one byte too long", pngOf({textChunk("t", QByteArray(text + 1, 'a'))}), true, 0},
        {"longest inflated text", pngOf({zippedChunk("z", QByteArray(text, 'a'))}), true, 1},
        {"inflated text one byte too long", pngOf({zippedChunk("z", QByteArray(text + 1, 'a'))}), true, 0},
        {"longest keyword", pngOf({textChunk(QByteArray(79, 'k'), "v")}), true, 1},
        {"keyword one byte too long", pngOf({textChunk(QByteArray(80, 'k'), "v")}), true, 0},
    };
    for (const Case& c : cases) {
        const auto texts = PngTextChunks::read(c.png);
        ASSERT_EQ(texts.has_value(), c.read) << c.name;
        if (texts) {
            EXPECT_EQ(texts->size(), c.entries) << c.name;
        }
    }
}

TEST(PngTextChunksTest, ReadsWhatQtWrites)
{
    QImage image = filledImage({4, 4}, Qt::red);
    image.setText("Thumb::MTime", "1700000000");
    image.setText("Software", QString::fromUtf8("quaymark ✓"));
    const QString longUri = QStringLiteral("file:///home/someone/%1/picture.png").arg(QString(300, QLatin1Char('d')));
    image.setText("Thumb::URI", longUri);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const auto texts = PngTextChunks::read(png);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->value("Thumb::MTime"), "1700000000");
    EXPECT_EQ(texts->value("Software"), QString::fromUtf8("quaymark ✓"));
    EXPECT_EQ(texts->value("Thumb::URI"), longUri) << "long texts are stored compressed";
}

} // namespace
