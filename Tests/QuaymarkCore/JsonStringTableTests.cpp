#include "Json/JsonStringTable.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

// A table read from its file gives each name the text a JSON reader gives it, and nothing at all
// for bytes that are not one object of string values.
struct TableFileCase {
    const char* name;
    QByteArray bytes;
    bool wellFormed;
};

class JsonStringTableFileTest : public ::testing::TestWithParam<TableFileCase> {};

TEST_P(JsonStringTableFileTest, ReadsWhatAJsonReaderReads)
{
    const TableFileCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("icons.json"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
    }
    const JsonStringTable table = JsonStringTable::fromFile(path);
    if (!c.wellFormed) {
        EXPECT_EQ(table.size(), 0);
        EXPECT_FALSE(JsonStringTable::index(c.bytes));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(c.bytes);
    ASSERT_TRUE(document.isObject());
    const QJsonObject object = document.object();
    EXPECT_EQ(table.size(), object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        EXPECT_TRUE(table.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(table.value(it.key()), it.value().toString()) << it.key().toStdString();
    }
    EXPECT_FALSE(table.value(QStringLiteral("absent")));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, JsonStringTableFileTest,
    ::testing::Values(
        TableFileCase{"Escapes", R"({"a": "x\"y\\z\/w\n\t\b\f\r", "b": "\u00e9\ud83d\ude00 é", "c": ""})", true},
        TableFileCase{"Spacing", "  {\r\n \"k\" :\"<svg/>\" ,\n\t\"k2\":\"v2\"}\n ", true},
        TableFileCase{"Empty", " { } ", true},
        TableFileCase{"EscapedName", R"({"a\"b": "one", "\u0063": "two"})", true},
        TableFileCase{"NameGivenTwiceKeepsTheLast", R"({"a": "first", "a": "second"})", true},
        TableFileCase{"NumberValue", R"({"a": "x", "b": 1})", false},
        TableFileCase{"Unterminated", R"({"a": "x)", false},
        TableFileCase{"NoClosingBrace", R"({"a": "x")", false},
        TableFileCase{"TrailingComma", R"({"a": "x",})", false},
        TableFileCase{"NoColon", R"({"a" "x"})", false},
        TableFileCase{"TextAfter", R"({"a": "x"} {)", false},
        TableFileCase{"UnknownEscape", R"({"a": "\q"})", false},
        TableFileCase{"ShortUnicodeEscape", R"({"a": "\u12"})", false},
        TableFileCase{"RawLineBreakInText", "{\"a\": \"x\ny\"}", false},
        TableFileCase{"AnArray", R"(["a", "b"])", false},
        TableFileCase{"Nothing", "", false}),
    [](const ::testing::TestParamInfo<TableFileCase>& info) { return std::string(info.param.name); });

// A file changed or gone since it was read gives no text rather than the bytes that now stand
// where a value stood.
TEST(JsonStringTableTest, AFileChangedOrGoneSinceItWasReadGivesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("table.json"));
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(R"({"first": "one", "second": "two"})");
    const JsonStringTable table = JsonStringTable::fromFile(path);
    ASSERT_EQ(table.value(QStringLiteral("second")), QStringLiteral("two"));
    write(R"({"second": "another text"})");
    EXPECT_TRUE(table.contains(QStringLiteral("second")));
    EXPECT_FALSE(table.value(QStringLiteral("second")));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(table.value(QStringLiteral("first")));
    // Values given to the table are kept by it.
    const JsonStringTable held({{QStringLiteral("a"), QStringLiteral("text")}});
    EXPECT_EQ(held.value(QStringLiteral("a")), QStringLiteral("text"));
    EXPECT_EQ(held.size(), 1);
}

} // namespace
