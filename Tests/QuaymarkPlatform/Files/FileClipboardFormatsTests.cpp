#include "Files/FileClipboardFormats.hpp"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark::platform {
namespace clipboard_format_tests {

QList<QUrl> files(std::initializer_list<const char*> paths)
{
    QList<QUrl> urls;
    for (const char* path : paths)
        urls.append(QUrl::fromLocalFile(QString::fromUtf8(path)));
    return urls;
}

struct UriListCase {
    const char* name;
    QByteArray text;
    QList<QUrl> expected;
};

class UriListReading : public ::testing::TestWithParam<UriListCase> {};

TEST_P(UriListReading, KeepsAbsoluteLocalFilesOnly)
{
    EXPECT_EQ(FileClipboardFormats::parseUriList(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UriListReading,
    ::testing::Values(
        UriListCase{"crlf", "file:///tmp/a.txt\r\nfile:///tmp/b%20c.txt\r\n", files({"/tmp/a.txt", "/tmp/b c.txt"})},
        UriListCase{"lfOnlyNoFinalBreak", "file:///tmp/a\nfile:///tmp/b", files({"/tmp/a", "/tmp/b"})},
        UriListCase{"commentsAndBlankLines", "# from a browser\r\n\r\nfile:///tmp/a\r\n", files({"/tmp/a"})},
        UriListCase{"otherSchemesDropped", "https://example.org/x\r\nfile:///tmp/a\r\nmailto:a@b\r\n", files({"/tmp/a"})},
        UriListCase{"otherHostDropped", "file://elsewhere/etc/passwd\r\nfile://localhost/tmp/a\r\n", files({"/tmp/a"})},
        UriListCase{"dotSegmentsRemoved", "file:///tmp/x/../a\r\n", files({"/tmp/a"})},
        UriListCase{"relativeDropped", "file:a.txt\r\nnot a url at all\r\n", {}},
        UriListCase{"encodedNulDropped", "file:///tmp/a%00b\r\nfile:///tmp/c\r\n", files({"/tmp/c"})},
        UriListCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GnomeCopiedFiles, ReadsTheOperationAndTheFiles)
{
    const auto copied = FileClipboardFormats::parseGnomeCopiedFiles("copy\nfile:///tmp/a\nfile:///tmp/b");
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->isCut);
    EXPECT_EQ(copied->urls, files({"/tmp/a", "/tmp/b"}));
    const auto cut = FileClipboardFormats::parseGnomeCopiedFiles("cut\r\nfile:///tmp/a\r\n");
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->isCut);
    EXPECT_EQ(cut->urls, files({"/tmp/a"}));
}

TEST(GnomeCopiedFiles, RefusesTextWithoutAnOperation)
{
    EXPECT_FALSE(FileClipboardFormats::parseGnomeCopiedFiles("file:///tmp/a\nfile:///tmp/b"));
    EXPECT_FALSE(FileClipboardFormats::parseGnomeCopiedFiles("move\nfile:///tmp/a"));
    EXPECT_FALSE(FileClipboardFormats::parseGnomeCopiedFiles(""));
}

TEST(FileClipboardFormats, ReadsNoMoreThanTheBound)
{
    QByteArray text = "copy";
    for (int i = 0; i < FileClipboardFormats::maximumURLs + 5; ++i)
        text += "\nfile:///tmp/" + QByteArray::number(i);
    const auto copied = FileClipboardFormats::parseGnomeCopiedFiles(text);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->urls.size(), FileClipboardFormats::maximumURLs);
    EXPECT_EQ(copied->urls.last(), QUrl::fromLocalFile(QStringLiteral("/tmp/%1").arg(FileClipboardFormats::maximumURLs - 1)));
}

TEST(FileClipboardFormats, WritesBothFormsThatReadBack)
{
    const QList<QUrl> urls = files({"/tmp/with space.txt", "/tmp/\xe6\x96\x87.md", "/tmp/hash#name"});
    std::unique_ptr<QMimeData> data(FileClipboardFormats::mimeData(urls));
    EXPECT_EQ(FileClipboardFormats::parseUriList(data->data(QString::fromLatin1(FileClipboardFormats::uriListType))), urls);
    const auto copied = FileClipboardFormats::parseGnomeCopiedFiles(data->data(QString::fromLatin1(FileClipboardFormats::gnomeCopiedFilesType)));
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->isCut);
    EXPECT_EQ(copied->urls, urls);
    EXPECT_EQ(FileClipboardFormats::fileURLs(data.get()), urls);
    EXPECT_EQ(data->text(), QStringLiteral("/tmp/with space.txt\n/tmp/\u6587.md\n/tmp/hash#name"));
}

TEST(FileClipboardFormats, FileURLsPreferTheCopiedFilesForm)
{
    QMimeData data;
    data.setData(QString::fromLatin1(FileClipboardFormats::uriListType), "file:///tmp/list\r\n");
    EXPECT_EQ(FileClipboardFormats::fileURLs(&data), files({"/tmp/list"}));
    data.setData(QString::fromLatin1(FileClipboardFormats::gnomeCopiedFilesType), "cut\nfile:///tmp/copied");
    EXPECT_EQ(FileClipboardFormats::fileURLs(&data), files({"/tmp/copied"}));
    QMimeData text;
    text.setText(QStringLiteral("/tmp/just text"));
    EXPECT_TRUE(FileClipboardFormats::fileURLs(&text).isEmpty());
}

} // namespace clipboard_format_tests
} // namespace quaymark::platform
