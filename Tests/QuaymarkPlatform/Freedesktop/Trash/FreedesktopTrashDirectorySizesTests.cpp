#include "Freedesktop/Trash/FreedesktopTrashDirectorySizes.hpp"

#include <gtest/gtest.h>

namespace quaymark::platform {
namespace trash_directory_sizes_tests {

TEST(FreedesktopTrashDirectorySizes, ReadsWellFormedLinesAndSkipsTheRest)
{
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray folder;
        std::optional<FreedesktopTrashDirectorySizes::Entry> expected;
    };
    const Case cases[] = {
        {"plain", "4096 1766158951 photos\n", "photos", FreedesktopTrashDirectorySizes::Entry{4096, 1766158951}},
        {"no final line feed", "12 34 photos", "photos", FreedesktopTrashDirectorySizes::Entry{12, 34}},
        {"carriage return", "12 34 photos\r\n", "photos", FreedesktopTrashDirectorySizes::Entry{12, 34}},
        {"percent-encoded", "12 34 My%20Photos%2Fx\n", "My Photos/x", std::nullopt},
        {"encoded space", "12 34 My%20Photos\n", "My Photos", FreedesktopTrashDirectorySizes::Entry{12, 34}},
        {"space in name kept", "12 34 My Photos\n", "My Photos", FreedesktopTrashDirectorySizes::Entry{12, 34}},
        {"later line wins", "1 2 a\n3 4 a\n", "a", FreedesktopTrashDirectorySizes::Entry{3, 4}},
        {"negative size", "-12 34 a\n", "a", std::nullopt},
        {"signed size", "+12 34 a\n", "a", std::nullopt},
        {"size too long", "1234567890123456789 34 a\n", "a", std::nullopt},
        {"letters", "12k 34 a\n", "a", std::nullopt},
        {"two fields", "12 a\n", "a", std::nullopt},
        {"double space", "12  34 a\n", "a", std::nullopt},
        {"no name", "12 34 \n", "", std::nullopt},
        {"dot dot", "12 34 ..\n", "..", std::nullopt},
        {"encoded nul", "12 34 a%00b\n", QByteArray("a\0b", 3), std::nullopt},
        {"good after bad", "garbage\n7 8 b\n", "b", FreedesktopTrashDirectorySizes::Entry{7, 8}},
    };
    for (const Case& c : cases) {
        const auto sizes = FreedesktopTrashDirectorySizes::parse(c.text);
        const auto found = sizes.entries().constFind(c.folder);
        const auto entry = found == sizes.entries().cend() ? std::nullopt : std::optional(*found);
        EXPECT_EQ(entry, c.expected) << c.name;
    }
}

TEST(FreedesktopTrashDirectorySizes, ASizeIsCurrentOnlyForTheRecordedInformationTime)
{
    const auto sizes = FreedesktopTrashDirectorySizes::parse("500 1000 photos\n");
    EXPECT_EQ(sizes.currentSize("photos", 1000), 500);
    EXPECT_EQ(sizes.currentSize("photos", 1001), std::nullopt);
    EXPECT_EQ(sizes.currentSize("music", 1000), std::nullopt);
}

TEST(FreedesktopTrashDirectorySizes, AFileOverTheBoundIsNotRead)
{
    QByteArray text = "5 6 a\n";
    text.append(QByteArray(FreedesktopTrashDirectorySizes::maximumBytes, '#'));
    EXPECT_TRUE(FreedesktopTrashDirectorySizes::parse(text).entries().isEmpty());
}

} // namespace trash_directory_sizes_tests
} // namespace quaymark::platform
