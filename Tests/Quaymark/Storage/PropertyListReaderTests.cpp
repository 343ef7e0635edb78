#include "Storage/PropertyListReader.hpp"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QVariant& value, std::ostream* out)
{
    QString text;
    QDebug(&text) << value;
    *out << text.toStdString();
}
inline void PrintTo(const QVariantMap& map, std::ostream* out) { PrintTo(QVariant(map), out); }
QT_END_NAMESPACE

using namespace quaymark;

namespace {

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Bytes of a literal, embedded zeros included.
template <std::size_t N>
QByteArray raw(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

const QDateTime created(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC);
// created, in whole seconds since 2001-01-01 00:00:00 UTC
constexpr int32_t createdSinceReferenceDate = 731311628;

// What both lists below hold.
QVariantMap expectedValues()
{
    return {
        {"CFBundleName", QStringLiteral("Quaymark \u00dcn\u00efcode \u2713")},
        {"Count", qint64(42)},
        {"Negative", qint64(-7)},
        {"Large", qint64(1) << 40},
        {"Ratio", 2.5},
        {"Enabled", true},
        {"Hidden", false},
        {"Created", created},
        {"Icon", raw("\x00\x01\xfe\xff")},
        {"Schemes", QVariantList{QStringLiteral("http"), QStringLiteral("https"),
                                 QVariantMap{{"Nested", qint64(1)}}, QVariantList{}}},
        {"Empty", QVariantMap{}},
    };
}

Plist expectedTree()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "CFBundleName", plist_new_string("Quaymark \xc3\x9cn\xc3\xaf" "code \xe2\x9c\x93"));
    plist_dict_set_item(root, "Count", plist_new_uint(42));
    plist_dict_set_item(root, "Negative", plist_new_uint(uint64_t(-7)));
    plist_dict_set_item(root, "Large", plist_new_uint(uint64_t(1) << 40));
    plist_dict_set_item(root, "Ratio", plist_new_real(2.5));
    plist_dict_set_item(root, "Enabled", plist_new_bool(1));
    plist_dict_set_item(root, "Hidden", plist_new_bool(0));
    plist_dict_set_item(root, "Created", plist_new_date(createdSinceReferenceDate, 0));
    plist_dict_set_item(root, "Icon", plist_new_data("\x00\x01\xfe\xff", 4));
    plist_t schemes = plist_new_array();
    plist_array_append_item(schemes, plist_new_string("http"));
    plist_array_append_item(schemes, plist_new_string("https"));
    plist_t nested = plist_new_dict();
    plist_dict_set_item(nested, "Nested", plist_new_uint(1));
    plist_array_append_item(schemes, nested);
    plist_array_append_item(schemes, plist_new_array());
    plist_dict_set_item(root, "Schemes", schemes);
    plist_dict_set_item(root, "Empty", plist_new_dict());
    return Plist(root);
}

QByteArray binaryList(plist_t root)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray out(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return out;
}

QByteArray xmlList(plist_t root)
{
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &text, &length);
    QByteArray out(text, qsizetype(length));
    plist_to_xml_free(text);
    return out;
}

// One object of a hand-written binary list: its marker byte and, for an array, the objects it holds.
struct BinaryObject {
    QByteArray head;
    std::vector<quint32> references = {};
};

// A binary list written by hand, the first object on top, for object graphs libplist never writes.
QByteArray handWrittenBinaryList(const std::vector<BinaryObject>& objects)
{
    const auto widthFor = [](quint64 largest) { return largest < 0x100 ? 1 : largest < 0x10000 ? 2 : 4; };
    const auto appendBigEndian = [](QByteArray& out, quint64 value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xFF));
    };
    const int refSize = widthFor(objects.size());
    QByteArray out("bplist00");
    std::vector<quint64> offsets;
    for (const BinaryObject& object : objects) {
        offsets.push_back(quint64(out.size()));
        out.append(object.head);
        for (const quint32 reference : object.references)
            appendBigEndian(out, reference, refSize);
    }
    const auto table = quint64(out.size());
    const int offsetSize = widthFor(table);
    for (const quint64 offset : offsets)
        appendBigEndian(out, offset, offsetSize);
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetSize));
    out.append(char(refSize));
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, table, 8);
    return out;
}

// Arrays nested `levels` deep around one string.
Plist nestedArrays(int levels)
{
    plist_t node = plist_new_string("core");
    for (int i = 0; i < levels; ++i) {
        plist_t array = plist_new_array();
        plist_array_append_item(array, node);
        node = array;
    }
    return Plist(node);
}

void expectSameValues(const QVariant& actual)
{
    ASSERT_EQ(actual.typeId(), QMetaType::QVariantMap);
    const QVariantMap map = actual.toMap();
    EXPECT_EQ(map, expectedValues());
    // Equal QVariants may still differ in type: each kind comes back as the one type users look for.
    const std::vector<std::pair<const char*, int>> types{
        {"CFBundleName", QMetaType::QString}, {"Count", QMetaType::LongLong}, {"Ratio", QMetaType::Double},
        {"Enabled", QMetaType::Bool},         {"Created", QMetaType::QDateTime}, {"Icon", QMetaType::QByteArray},
        {"Schemes", QMetaType::QVariantList}, {"Empty", QMetaType::QVariantMap},
    };
    for (const auto& [key, type] : types)
        EXPECT_EQ(map.value(key).typeId(), type) << key;
    EXPECT_EQ(map.value("Created").toDateTime().timeSpec(), Qt::UTC);
}

TEST(PropertyListReader, ReadsBinaryListFromFile)
{
    const Plist tree = expectedTree();
    const QByteArray bytes = binaryList(tree.get());
    ASSERT_TRUE(bytes.startsWith("bplist00"));

    QTemporaryDir dir;
    const QString path = dir.filePath("Info.plist");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const auto parsed = PropertyListReader::readFile(path);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().toStdString();
    expectSameValues(*parsed);
}

TEST(PropertyListReader, ReadsXmlListAsApplicationsWriteIt)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleName</key>
	<string>Quaymark Ünïcode ✓</string>
	<key>Count</key>
	<integer>42</integer>
	<key>Negative</key>
	<integer>-7</integer>
	<key>Large</key>
	<integer>1099511627776</integer>
	<key>Ratio</key>
	<real>2.5</real>
	<key>Enabled</key>
	<true/>
	<key>Hidden</key>
	<false/>
	<key>Created</key>
	<date>2024-03-05T06:07:08Z</date>
	<key>Icon</key>
	<data>
	AAH+/w==
	</data>
	<key>Schemes</key>
	<array>
		<string>http</string>
		<string>https</string>
		<dict>
			<key>Nested</key>
			<integer>1</integer>
		</dict>
		<array/>
	</array>
	<key>Empty</key>
	<dict/>
</dict>
</plist>
)";
    const auto parsed = PropertyListReader::parse(xml);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().toStdString();
    expectSameValues(*parsed);
}

TEST(PropertyListReader, EveryTruncationOfABinaryListIsAnError)
{
    const Plist tree = expectedTree();
    const QByteArray bytes = binaryList(tree.get());
    for (qsizetype length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(PropertyListReader::parse(bytes.left(length)).has_value()) << length;
}

TEST(PropertyListReader, UnreadableInputIsAnError)
{
    const Plist uid(plist_new_uid(3));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"garbage", raw("\x00\xff\x13 not a list at all \x7f")},
        {"binary magic, garbage after", QByteArray("bplist00") + QByteArray(40, '\xee')},
        {"unterminated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b"},
        {"keyed-archive reference", binaryList(uid.get())},
        {"binary array holding itself", handWrittenBinaryList({{"\xa1", {0}}})},
        {"binary reference past the objects", handWrittenBinaryList({{"\xa1", {5}}, {"\x09"}})},
        // libplist aborts on a key holding a NUL.
        {"binary key holding a NUL", handWrittenBinaryList({{"\xd1", {1, 2}}, {raw("\x53" "a\0b")}, {"\x10\x01"}})},
        {"binary UTF-16 key holding a NUL",
         handWrittenBinaryList({{"\xd1", {1, 2}}, {raw("\x62\x00\x61\x00\x00")}, {"\x10\x01"}})},
    };
    for (const Case& c : cases) {
        const auto parsed = PropertyListReader::parse(c.bytes);
        ASSERT_FALSE(parsed.has_value()) << c.name;
        EXPECT_FALSE(parsed.error().isEmpty()) << c.name;
    }
    EXPECT_FALSE(PropertyListReader::readFile(QTemporaryDir().filePath("Missing.plist")).has_value());
    // The same list with a key without a NUL reads.
    const auto read = PropertyListReader::parse(handWrittenBinaryList({{"\xd1", {1, 2}}, {"\x52ok"}, {"\x10\x01"}}));
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_EQ(read->toMap().value("ok").toLongLong(), 1);
}

TEST(PropertyListReader, SharedBinaryObjectsAreReadUntilTheyMultiplyPastTheLimit)
{
    // The helper writes lists libplist reads: one string shared by two places.
    const auto shared = PropertyListReader::parse(handWrittenBinaryList({{"\xa2", {1, 1}}, {"\x51x"}}));
    ASSERT_TRUE(shared.has_value()) << shared.error().toStdString();
    EXPECT_EQ(*shared, QVariant(QVariantList{QStringLiteral("x"), QStringLiteral("x")}));

    // Thirty arrays, each holding the next one twice: a 2^31-value tree in a hundred-odd bytes.
    std::vector<BinaryObject> objects;
    for (quint32 i = 0; i < 30; ++i)
        objects.push_back({"\xa2", {i + 1, i + 1}});
    objects.push_back({"\x09"});
    EXPECT_FALSE(PropertyListReader::parse(handWrittenBinaryList(objects)).has_value());
}

TEST(PropertyListReader, ValuesAreReadUpToTheBoundAndRefusedOnePast)
{
    // One array referring `uses` times to one shared string: 1 + uses values once expanded.
    const auto sharedBy = [](quint32 uses) {
        QByteArray head("\xaf\x12", 2);
        for (int shift = 24; shift >= 0; shift -= 8)
            head.append(char((uses >> shift) & 0xFF));
        return handWrittenBinaryList({{head, std::vector<quint32>(uses, 1)}, {"\x51x"}});
    };
    const auto atBound = PropertyListReader::parse(sharedBy(quint32(PropertyListReader::maximumValues - 1)));
    ASSERT_TRUE(atBound.has_value()) << atBound.error().toStdString();
    EXPECT_EQ(atBound->toList().size(), qsizetype(PropertyListReader::maximumValues - 1));
    EXPECT_FALSE(PropertyListReader::parse(sharedBy(quint32(PropertyListReader::maximumValues))).has_value());
}

TEST(PropertyListReader, NestingPastTheDepthBoundIsRefusedInBothFormats)
{
    struct Case {
        int levels;
        bool read;
    };
    constexpr int most = PropertyListReader::maximumDepth;
    for (const Case c : {Case{most, true}, Case{most + 1, false}, Case{2000, false}}) {
        const Plist tree = nestedArrays(c.levels);
        for (const QByteArray& bytes : {binaryList(tree.get()), xmlList(tree.get())}) {
            const auto parsed = PropertyListReader::parse(bytes);
            ASSERT_EQ(parsed.has_value(), c.read) << c.levels << " levels, " << bytes.left(8).toStdString();
            if (!c.read)
                continue;
            QVariant inner = *parsed;
            for (int i = 0; i < c.levels; ++i)
                inner = inner.toList().value(0);
            EXPECT_EQ(inner, QVariant(QStringLiteral("core")));
        }
    }
}

// libplist follows a binary chain by recursion and frees any tree by recursion: chains this deep
// would run it out of stack, so they are refused before it reads them.
TEST(PropertyListReader, ChainsDeepEnoughToExhaustTheStackAreRefused)
{
    constexpr quint32 binaryLevels = 100000;
    std::vector<BinaryObject> chain;
    for (quint32 i = 0; i < binaryLevels; ++i)
        chain.push_back({"\xa1", {i + 1}});
    chain.push_back({"\x09"});
    EXPECT_FALSE(PropertyListReader::parse(handWrittenBinaryList(chain)).has_value());

    constexpr int xmlLevels = 300000;
    const QByteArray xml = "<plist>" + QByteArray("<array>").repeated(xmlLevels)
        + QByteArray("</array>").repeated(xmlLevels) + "</plist>";
    EXPECT_FALSE(PropertyListReader::parse(xml).has_value());
}

} // namespace
