#include "FinderDrawerMetadataFixtures.hpp"

#include "Files/ExtendedAttributes.hpp"
#include "Platform/Media/MediaInfoReader.hpp"
#include "Services/Finder/FinderDrawerMetadataRows.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace quaymark {
namespace {

using finderdrawermetadatatests::FakeMediaReader;
using finderdrawermetadatatests::FakeSpotlight;
using finderdrawermetadatatests::pdfDocument;
using finderdrawermetadatatests::silentWave;
using finderdrawermetadatatests::writeMetadataFixture;
using Rows = FinderDrawerMetadataRows;

QStringList ids(const QList<FinderDrawerMetadataRow>& rows)
{
    QStringList list;
    for (const auto& row : rows)
        list << row.id;
    return list;
}

QString valueOf(const QList<FinderDrawerMetadataRow>& rows, const QString& id)
{
    for (const auto& row : rows)
        if (row.id == id)
            return row.value;
    return QStringLiteral("<none>");
}

const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/user/Documents"));

TEST(FinderDrawerMetadataSections, ArrangeTheFactsIntoTheirSections)
{
    const auto onlyKind = Rows::sections("Folder", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {},
                                         std::nullopt, {}, folder);
    ASSERT_EQ(onlyKind.size(), 2);
    EXPECT_EQ(onlyKind[0].id, "basic");
    EXPECT_EQ(ids(onlyKind[0].rows), QStringList{"kind"});
    EXPECT_EQ(onlyKind[1].id, "location");
    EXPECT_EQ(ids(onlyKind[1].rows), QStringList{"location"});
    EXPECT_EQ(onlyKind[1].rows[0].value, "/home/user/Documents");

    const QDateTime opened(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);
    const QList<FinderDrawerMetadataRow> typeRows{{"text-lines", "Lines", "3"}, {"text-words", "Words", "9"}};
    const auto full = Rows::sections("Plain text document", 0, std::nullopt, std::nullopt, opened,
                                     QStringLiteral("https://example.org/a.txt"), {"Red", "Work", "Blue"},
                                     QStringLiteral("Text Editor"), typeRows, folder);
    ASSERT_EQ(full.size(), 4);
    EXPECT_EQ(ids(full[0].rows), (QStringList{"kind", "size", "default-app"}));
    EXPECT_EQ(full[0].rows[1].value, QLocale::system().formattedDataSize(0, 1, QLocale::DataSizeSIFormat))
        << "a size of 0 still shows";
    EXPECT_EQ(full[0].rows[2].value, "Text Editor");
    EXPECT_EQ(full[1].id, "time");
    EXPECT_EQ(ids(full[1].rows), QStringList{"opened"});
    EXPECT_EQ(full[1].rows[0].value, Rows::dateText(opened));
    EXPECT_EQ(full[2].id, "type");
    EXPECT_EQ(full[2].title, "File Information");
    EXPECT_EQ(full[2].rows, typeRows) << "type rows are used unchanged";
    EXPECT_EQ(ids(full[3].rows), (QStringList{"location", "source", "tags"}));
    EXPECT_EQ(full[3].rows[2].value, "Red, Work, Blue");
}

TEST(FinderDrawerMetadataFormatters, DurationAndBitrateTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> durations[] = {
        {0, "--"},      {-3, "--"},      {inf, "--"},        {std::nan(""), "--"},   {0.4, "0:00"},
        {59.5, "1:00"}, {75, "1:15"},    {3599.4, "59:59"},  {3599.5, "1:00:00"}, {3725, "1:02:05"},
        {90061, "25:01:01"},
    };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(Rows::durationText(seconds), text) << seconds;

    const std::pair<double, const char*> rates[] = {
        {1'000'000, "1.0 Mbps"}, {2'500'000, "2.5 Mbps"}, {999'999, "1000 Kbps"}, {128'000, "128 Kbps"}, {1'600, "2 Kbps"},
    };
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(Rows::bitrateText(rate), text) << rate;
}

TEST(FinderDrawerMetadataFormatters, EncodingLineEndingAndFormatNames)
{
    EXPECT_EQ(Rows::encodingText(FinderDrawerTextEncoding::utf8), "UTF-8");
    EXPECT_EQ(Rows::encodingText(FinderDrawerTextEncoding::utf16BigEndian), "UTF-16");
    EXPECT_EQ(Rows::encodingText(FinderDrawerTextEncoding::ascii), "ASCII");
    EXPECT_EQ(Rows::encodingText(FinderDrawerTextEncoding::unknown), "Unknown");

    const std::pair<const char*, const char*> endings[] = {
        {"", "LF"}, {"one line", "LF"}, {"a\nb\r\nc\nd\n", "CRLF"}, {"a\rb", "CR"}, {"a\n\rb", "CR"},
    };
    for (const auto& [text, name] : endings)
        EXPECT_EQ(Rows::newlineText(QString::fromLatin1(text)), name) << text;

    const std::pair<const char*, const char*> formats[] = {
        {"/a/Notes.MD", "Markdown"}, {"/a/b.markdown", "Markdown"}, {"/a/page.HTM", "HTML"}, {"/a/t.csv", "CSV"},
        {"/a/x.json", "JSON"},       {"/a/x.xml", "XML"},           {"/a/m.swift", "Swift"}, {"/a/data.yaml", "Text"},
        {"/a/README", "Text"},
    };
    for (const auto& [path, name] : formats)
        EXPECT_EQ(Rows::languageName(QUrl::fromLocalFile(QString::fromLatin1(path))), name) << path;
}

class FinderDrawerMetadataFileRows : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QTemporaryDir dir;
};

TEST_F(FinderDrawerMetadataFileRows, ImagesReportTheirHeader)
{
    QImage transparent(3, 2, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    ASSERT_TRUE(transparent.save(path("clear.png")));
    QImage gray(5, 4, QImage::Format_Grayscale8);
    gray.fill(128);
    ASSERT_TRUE(gray.save(path("gray.png")));
    QImage photo(8, 6, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(path("photo.jpg")));
    ASSERT_TRUE(writeMetadataFixture(path("fake.png"), "not an image at all"));

    const auto clear = Rows::imageRows(url("clear.png"));
    ASSERT_TRUE(clear.has_value());
    EXPECT_EQ(valueOf(*clear, "image-size"), QStringLiteral("3 \u00D7 2 px"));
    EXPECT_EQ(valueOf(*clear, "image-color"), "RGB");
    EXPECT_EQ(valueOf(*clear, "image-alpha"), "Yes");
    for (const auto& row : *clear) {
        if (row.id == "image-alpha") {
            EXPECT_EQ(row.title, "Alpha");
        }
    }

    const auto grayRows = Rows::imageRows(url("gray.png"));
    ASSERT_TRUE(grayRows.has_value());
    EXPECT_EQ(valueOf(*grayRows, "image-color"), "Gray");
    EXPECT_EQ(valueOf(*grayRows, "image-alpha"), "No");

    const auto jpeg = Rows::imageRows(url("photo.jpg"));
    ASSERT_TRUE(jpeg.has_value());
    EXPECT_EQ(valueOf(*jpeg, "image-size"), QStringLiteral("8 \u00D7 6 px"));
    EXPECT_EQ(valueOf(*jpeg, "image-orientation"), "1") << "a JPEG without a turn is upright";

    const auto fake = Rows::imageRows(url("fake.png"));
    ASSERT_TRUE(fake.has_value());
    EXPECT_TRUE(fake->isEmpty());

    const auto stopped = Rows::imageRows(url("clear.png"), [] { return true; });
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind, FinderDrawerMetadataErrorKind::cancelled);
}

TEST_F(FinderDrawerMetadataFileRows, MediaRowsFollowTheTracks)
{
    FakeMediaReader reader;
    const QUrl file = url("clip.mov");

    platform::MediaInfo audioOnly;
    audioOnly.durationSeconds = 75.2;
    audioOnly.firstAudioTrack = platform::MediaAudioTrack{128'000};
    reader.result = audioOnly;
    auto rows = Rows::mediaRows(file, &reader);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(ids(*rows), (QStringList{"media-duration", "media-bitrate"}));
    EXPECT_EQ(valueOf(*rows, "media-duration"), "1:15");
    EXPECT_EQ(valueOf(*rows, "media-bitrate"), "128 Kbps");

    platform::MediaInfo video;
    video.firstVideoTrack = platform::MediaVideoTrack{-1920.7, 1080.2, 29.97, 0};
    video.firstAudioTrack = platform::MediaAudioTrack{256'000};
    reader.result = video;
    rows = Rows::mediaRows(file, &reader);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(ids(*rows), (QStringList{"media-duration", "media-size", "media-fps", "media-bitrate"}));
    EXPECT_EQ(valueOf(*rows, "media-duration"), "--") << "an unknown duration";
    EXPECT_EQ(valueOf(*rows, "media-size"), QStringLiteral("1920 \u00D7 1080"));
    EXPECT_EQ(valueOf(*rows, "media-fps"), "29.97 fps");
    EXPECT_EQ(valueOf(*rows, "media-bitrate"), "256 Kbps") << "the audio rate when the video track reports none";

    video.firstVideoTrack->estimatedDataRate = 4'000'000;
    reader.result = video;
    rows = Rows::mediaRows(file, &reader);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(valueOf(*rows, "media-bitrate"), "4.0 Mbps") << "the video track's rate goes first";

    reader.result = std::unexpected(QStringLiteral("Invalid data found when processing input"));
    rows = Rows::mediaRows(file, &reader);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().kind, FinderDrawerMetadataErrorKind::mediaLoadFailed);

    rows = Rows::mediaRows(file, nullptr);
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(rows->isEmpty()) << "no reader on this desktop";
}

TEST(FfprobeMediaInfoReader, ReadsTheReport)
{
    const QByteArray report = R"({
      "streams": [
        {"codec_type": "video", "width": 640, "height": 360, "avg_frame_rate": "0/0", "disposition": {"attached_pic": 1}},
        {"codec_type": "video", "width": 1280, "height": 720, "avg_frame_rate": "30000/1001", "bit_rate": "2500000"},
        {"codec_type": "audio", "bit_rate": "128000"},
        {"codec_type": "audio", "bit_rate": "64000"}
      ],
      "format": {"duration": "12.500000", "bit_rate": "2700000"}
    })";
    const auto info = platform::FfprobeMediaInfoReader::parse(report);
    ASSERT_TRUE(info.has_value());
    EXPECT_DOUBLE_EQ(info->durationSeconds, 12.5);
    ASSERT_TRUE(info->firstVideoTrack.has_value());
    EXPECT_EQ(info->firstVideoTrack->naturalWidth, 1280) << "cover art is no video track";
    EXPECT_NEAR(info->firstVideoTrack->nominalFrameRate, 29.97, 0.01);
    EXPECT_EQ(info->firstVideoTrack->estimatedDataRate, 2'500'000);
    ASSERT_TRUE(info->firstAudioTrack.has_value());
    EXPECT_EQ(info->firstAudioTrack->estimatedDataRate, 128'000);

    const auto single = platform::FfprobeMediaInfoReader::parse(
        R"({"streams": [{"codec_type": "audio"}], "format": {"duration": "N/A", "bit_rate": "96000"}})");
    ASSERT_TRUE(single.has_value());
    EXPECT_TRUE(std::isnan(single->durationSeconds));
    EXPECT_EQ(single->firstAudioTrack->estimatedDataRate, 96'000) << "one stream: the container's rate";

    EXPECT_FALSE(platform::FfprobeMediaInfoReader::parse("{}").has_value());
    EXPECT_FALSE(platform::FfprobeMediaInfoReader::parse("not json").has_value());
}

TEST_F(FinderDrawerMetadataFileRows, AWaveFileThroughFfprobe)
{
    const auto reader = platform::FfprobeMediaInfoReader::ifInstalled();
    if (!reader)
        GTEST_SKIP() << "ffprobe is not installed";
    ASSERT_TRUE(writeMetadataFixture(path("-tone.wav"), silentWave()));
    const auto rows = Rows::mediaRows(url("-tone.wav"), reader.get());
    ASSERT_TRUE(rows.has_value()) << qPrintable(rows.error().message);
    EXPECT_EQ(ids(*rows), (QStringList{"media-duration", "media-bitrate"}));
    EXPECT_EQ(valueOf(*rows, "media-duration"), "0:01");
    EXPECT_EQ(valueOf(*rows, "media-bitrate"), "128 Kbps");

    ASSERT_TRUE(writeMetadataFixture(path("broken.wav"), "RIFF garbage"));
    const auto broken = Rows::mediaRows(url("broken.wav"), reader.get());
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().kind, FinderDrawerMetadataErrorKind::mediaLoadFailed);
}

const QList<QByteArray> letterDocument{
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 2 /MediaBox [0 0 612.7 792] >>",
    "<< /Type /Page /Parent 2 0 R >>",
    "<< /Title (Quarterly \\(draft\\)\\040report) /Author <FEFF00C9006D0069006C0065> >>",
};

TEST_F(FinderDrawerMetadataFileRows, PdfRowsFromOurReader)
{
    ASSERT_TRUE(writeMetadataFixture(path("letter.pdf"), pdfDocument(letterDocument, "/Info 4 0 R")));
    auto rows = Rows::pdfRows(url("letter.pdf"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(ids(*rows), (QStringList{"pdf-pages", "pdf-encrypted", "pdf-page-size", "pdf-title", "pdf-author"}));
    EXPECT_EQ(valueOf(*rows, "pdf-pages"), "2");
    EXPECT_EQ(valueOf(*rows, "pdf-encrypted"), "No");
    EXPECT_EQ(valueOf(*rows, "pdf-page-size"), QStringLiteral("612 \u00D7 792 pt")) << "inherited from the page tree";
    EXPECT_EQ(valueOf(*rows, "pdf-title"), "Quarterly (draft) report");
    EXPECT_EQ(valueOf(*rows, "pdf-author"), QStringLiteral("\u00C9mile"));

    QList<QByteArray> untitled = letterDocument;
    untitled[3] = "<< /Title () >>";
    ASSERT_TRUE(writeMetadataFixture(path("untitled.pdf"), pdfDocument(untitled, "/Info 4 0 R")));
    rows = Rows::pdfRows(url("untitled.pdf"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(ids(*rows), (QStringList{"pdf-pages", "pdf-encrypted", "pdf-page-size"}));

    QList<QByteArray> locked = letterDocument;
    locked << "<< /Filter /Standard /V 1 >>";
    ASSERT_TRUE(writeMetadataFixture(path("locked.pdf"), pdfDocument(locked, "/Info 4 0 R /Encrypt 5 0 R")));
    rows = Rows::pdfRows(url("locked.pdf"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(valueOf(*rows, "pdf-encrypted"), "Yes");
    EXPECT_EQ(valueOf(*rows, "pdf-title"), "<none>") << "an encrypted title cannot be read";

    // An update appended to the file replaces the information; the reader follows /Prev.
    QByteArray updated = pdfDocument(letterDocument, "/Info 4 0 R");
    const qsizetype firstXref = updated.lastIndexOf("xref\n0 ");
    const qsizetype objectOffset = updated.size();
    updated += "4 0 obj\n<< /Title (Final) >>\nendobj\n";
    const qsizetype secondXref = updated.size();
    updated += "xref\n4 1\n" + QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size 5 /Prev "
        + QByteArray::number(firstXref) + " >>\nstartxref\n" + QByteArray::number(secondXref) + "\n%%EOF\n";
    ASSERT_TRUE(writeMetadataFixture(path("updated.pdf"), updated));
    rows = Rows::pdfRows(url("updated.pdf"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(valueOf(*rows, "pdf-title"), "Final");
    EXPECT_EQ(valueOf(*rows, "pdf-pages"), "2") << "the catalogue from the older section";

    const QByteArray streamBased = "%PDF-1.5\n1 0 obj\n<< /Type /XRef /Size 2 /W [1 2 1] /Length 0 >>\nstream\n\nendstream\n"
                                   "endobj\nstartxref\n9\n%%EOF\n";
    for (const auto& [name, bytes] : {std::pair<QString, QByteArray>{"stream.pdf", streamBased},
                                      {"text.pdf", "just some words"},
                                      {"cut.pdf", pdfDocument(letterDocument, "/Info 4 0 R").left(200)}}) {
        ASSERT_TRUE(writeMetadataFixture(path(name), bytes));
        rows = Rows::pdfRows(url(name));
        ASSERT_TRUE(rows.has_value()) << qPrintable(name);
        EXPECT_TRUE(rows->isEmpty()) << qPrintable(name);
    }
    rows = Rows::pdfRows(url("missing.pdf"));
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(rows->isEmpty());
}

TEST(FinderDrawerMetadataSpotlightRows, FormatTheIndexAttributes)
{
    FakeSpotlight spotlight;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/docs/plan.docx"));
    spotlight.answer = [](const QString&) -> std::optional<QVariantMap> {
        return QVariantMap{{platform::Spotlight::titleAttribute, QString()},
                           {platform::Spotlight::authorsAttribute, QStringList{"Ada", "Grace"}},
                           {platform::Spotlight::numberOfPagesAttribute, 12},
                           {platform::Spotlight::wordCountAttribute, 0}};
    };
    const auto rows = Rows::spotlightRows(file, &spotlight);
    EXPECT_EQ(ids(rows), (QStringList{"office-authors", "office-pages", "office-words"})) << "an empty title is left out";
    EXPECT_EQ(valueOf(rows, "office-authors"), "Ada, Grace");
    EXPECT_EQ(valueOf(rows, "office-pages"), "12");
    EXPECT_EQ(valueOf(rows, "office-words"), "0");

    spotlight.answer = [](const QString&) { return std::nullopt; };
    EXPECT_TRUE(Rows::spotlightRows(file, &spotlight).isEmpty());
    EXPECT_TRUE(Rows::spotlightRows(file, nullptr).isEmpty());
}

TEST(XattrSpotlight, TheDownloadSourceFromExtendedAttributes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("setup.tar.gz");
    ASSERT_TRUE(writeMetadataFixture(file, "x"));
    const platform::XattrSpotlight spotlight;
    auto item = spotlight.item(file);
    ASSERT_TRUE(item.has_value());
    EXPECT_FALSE(item->contains(platform::Spotlight::whereFromsAttribute));
    if (!platform::ExtendedAttributes::write(file, platform::ExtendedAttributes::originURLName, "https://example.org/setup.tar.gz"))
        GTEST_SKIP() << "this file system keeps no extended attributes";
    ASSERT_TRUE(platform::ExtendedAttributes::write(file, platform::ExtendedAttributes::referrerURLName, "https://example.org/"));
    item = spotlight.item(file);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->value(platform::Spotlight::whereFromsAttribute).toStringList(),
              (QStringList{"https://example.org/setup.tar.gz", "https://example.org/"}));
    EXPECT_FALSE(spotlight.item(dir.filePath("gone")).has_value());
}

} // namespace
} // namespace quaymark
