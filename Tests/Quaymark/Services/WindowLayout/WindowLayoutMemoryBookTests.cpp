#include "Services/WindowLayout/WindowLayoutMemoryBook.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Book = WindowLayoutMemoryBook;
using Entry = Book::Entry;

const QString kBookBuiltIn = QStringLiteral("11111111-2222-5333-8444-555555555555");
const QString kBookStudio = QStringLiteral("AAAAAAAA-BBBB-5CCC-8DDD-EEEEEEEEEEEE");

TEST(WindowLayoutMemoryBookTest, DecodesEntryByEntrySkippingOnlyWhatIsMalformed)
{
    struct Case {
        const char* name;
        const char* text;
        QMap<QString, QMap<QString, Entry>> entries;
        bool lossless;
    };
    const QString two = kBookBuiltIn + u'|' + kBookStudio;
    const Case cases[] = {
        {"whole",
         R"({"entries":{"11111111-2222-5333-8444-555555555555|AAAAAAAA-BBBB-5CCC-8DDD-EEEEEEEEEEEE":{"com.example.Editor":{"displayUUID":"AAAAAAAA-BBBB-5CCC-8DDD-EEEEEEEEEEEE","layout":"leftHalf"}}}})",
         {{two, {{QStringLiteral("com.example.Editor"), Entry{kBookStudio, WindowLayout::leftHalf}}}}},
         true},
        {"a layout of a newer version beside a good one",
         R"({"entries":{"S":{"a":{"displayUUID":"D","layout":"leftThird"},"b":{"displayUUID":"D","layout":"bottomRight"}}}})",
         {{QStringLiteral("S"), {{QStringLiteral("b"), Entry{QStringLiteral("D"), WindowLayout::bottomRight}}}}},
         false},
        {"only entry bad", R"({"entries":{"S":{"a":{"displayUUID":"D","layout":"diagonal"}}}})", {}, false},
        {"wrong types", R"({"entries":{"S":{"a":{"displayUUID":7,"layout":"fill"},"b":"fill","c":{"layout":"fill"}},"T":[]}})", {}, false},
        {"extra keys are fine", R"({"version":2,"entries":{"S":{"a":{"displayUUID":"D","layout":"fill","x":1}}}})",
         {{QStringLiteral("S"), {{QStringLiteral("a"), Entry{QStringLiteral("D"), WindowLayout::fill}}}}},
         true},
        {"no entries", R"({"entry":{}})", {}, false},
        {"not an object", R"([1,2])", {}, false},
        {"cut short", R"({"entries":{"S":{"a":{"displayUUID":"D",)", {}, false},
        {"empty document", "", {}, false},
    };
    for (const auto& c : cases) {
        const auto decoded = Book::decode(QByteArray(c.text));
        EXPECT_EQ(decoded.book.entries, c.entries) << c.name;
        EXPECT_EQ(decoded.lossless, c.lossless) << c.name;
    }
}

TEST(WindowLayoutMemoryBookTest, RecordsReplacePerApplicationAndScreenSetAndRoundTrip)
{
    Book book;
    const QString one = Book::signature({kBookBuiltIn});
    const QString two = Book::signature({kBookStudio, kBookBuiltIn, kBookStudio});
    EXPECT_EQ(two, kBookBuiltIn + u'|' + kBookStudio) << "sorted, each once";
    EXPECT_EQ(Book::signature({}), QString());

    EXPECT_TRUE(book.record({kBookStudio, WindowLayout::leftHalf}, QStringLiteral("com.example.Editor"), two));
    EXPECT_TRUE(book.record({kBookBuiltIn, WindowLayout::topRight}, QStringLiteral("com.example.Editor"), two));
    EXPECT_TRUE(book.record({kBookBuiltIn, WindowLayout::fill}, QStringLiteral("com.example.Editor"), one));
    EXPECT_EQ(book.entry(QStringLiteral("com.example.Editor"), two), (Entry{kBookBuiltIn, WindowLayout::topRight}));
    EXPECT_EQ(book.entry(QStringLiteral("com.example.Editor"), one), (Entry{kBookBuiltIn, WindowLayout::fill}));
    EXPECT_FALSE(book.entry(QStringLiteral("com.example.Other"), one));

    const auto decoded = Book::decode(book.encode());
    EXPECT_TRUE(decoded.lossless);
    EXPECT_EQ(decoded.book, book);
}

TEST(WindowLayoutMemoryBookTest, RecordsPastTheBoundsAreRefused)
{
    Book book;
    for (int i = 0; i < Book::kMaximumScreenSets; ++i)
        ASSERT_TRUE(book.record({kBookBuiltIn, WindowLayout::fill}, QStringLiteral("a"), QString::number(i)));
    EXPECT_FALSE(book.record({kBookBuiltIn, WindowLayout::fill}, QStringLiteral("a"), QStringLiteral("new set")));
    EXPECT_TRUE(book.record({kBookStudio, WindowLayout::center}, QStringLiteral("a"), QStringLiteral("0"))) << "a known set still takes records";
    for (int i = 1; i < Book::kMaximumApplicationsPerSet; ++i)
        ASSERT_TRUE(book.record({kBookBuiltIn, WindowLayout::fill}, QString::number(i), QStringLiteral("1")));
    EXPECT_FALSE(book.record({kBookBuiltIn, WindowLayout::fill}, QStringLiteral("one more"), QStringLiteral("1")));
    EXPECT_TRUE(book.record({kBookStudio, WindowLayout::fill}, QStringLiteral("a"), QStringLiteral("1"))) << "a known application is replaced";
}

} // namespace
} // namespace quaymark
