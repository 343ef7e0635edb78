// The decoders of window properties and server answers, fed what a hostile client may write:
// sizes past the value, products that overflow 32 bits, lengths the bytes do not hold, wrong
// formats, odd lengths, values that read as negative, NULs inside, bytes that are no text of their type.
#include "X11/X11PropertyDecoders.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace quaymark::platform {
namespace {

using namespace x11_properties;

constexpr quint32 kString = 31;
constexpr quint32 kCardinal = 6;
constexpr quint32 kUtf8 = 300;
constexpr quint32 kCompound = 301;
const X11TextTypes textTypes{kUtf8, kCompound};

// A property and the bytes its value views.
struct Property {
    quint32 type = kCardinal;
    quint8 format = 32;
    quint32 length = 0;
    QByteArray bytes;
    X11PropertyValue value() const { return {type, format, length, bytes}; }
};

Property cardinals(const QList<quint32>& words)
{
    Property property;
    property.length = quint32(words.size());
    property.bytes = QByteArray(reinterpret_cast<const char*>(words.constData()), words.size() * 4);
    return property;
}

Property withLength(Property property, quint32 length)
{
    property.length = length;
    return property;
}

Property octets(quint32 type, const QByteArray& bytes)
{
    return Property{type, 8, quint32(bytes.size()), bytes};
}

Property withFormat(Property property, quint8 format)
{
    property.format = format;
    return property;
}

TEST(X11PropertyDecodersTest, NumbersAreTakenOnlyFromWholeValuesInTheirRange)
{
    using Decoder = std::function<std::optional<qint64>(const X11PropertyValue&)>;
    const auto widen = [](auto decoder) -> Decoder {
        return [decoder](const X11PropertyValue& value) -> std::optional<qint64> {
            const auto decoded = decoder(value);
            return decoded ? std::optional<qint64>(qint64(*decoded)) : std::nullopt;
        };
    };
    const Decoder pid = widen(processId), onDesktop = widen(desktop), desktops = widen(numberOfDesktops),
                  current = widen(currentDesktop), transient = widen(transientFor), first = widen(word);
    struct Case {
        const char* name;
        Decoder decode;
        Property property;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"a pid", pid, cardinals({1234}), 1234},
        {"a pid that reads as -1", pid, cardinals({0xFFFFFFFFu}), std::nullopt},
        {"a pid past qint32", pid, cardinals({0x80000000u}), std::nullopt},
        {"pid 0", pid, cardinals({0}), std::nullopt},
        {"no pid", pid, cardinals({}), std::nullopt},
        {"a pid in bytes", pid, octets(kCardinal, "\x01\x02\x03\x04"), std::nullopt},
        {"a pid in 16-bit halves", pid, withFormat(withLength(cardinals({77}), 2), 16), std::nullopt},
        {"a pid longer than its bytes", pid, withLength(cardinals({5}), 2), std::nullopt},
        {"a pid and more", pid, cardinals({5, 6}), 5},
        {"every desktop", onDesktop, cardinals({0xFFFFFFFFu}), -1},
        {"desktop 3", onDesktop, cardinals({3}), 3},
        {"a desktop past qint32", onDesktop, cardinals({0x80000000u}), std::nullopt},
        {"four desktops", desktops, cardinals({4}), 4},
        {"the most desktops", desktops, cardinals({maximumDesktops}), maximumDesktops},
        {"one desktop too many", desktops, cardinals({maximumDesktops + 1}), std::nullopt},
        {"2^31 - 1 desktops", desktops, cardinals({0x7FFFFFFFu}), std::nullopt},
        {"no desktops", desktops, cardinals({0}), std::nullopt},
        {"the current desktop", current, cardinals({2}), 2},
        {"a current desktop that reads as -1", current, cardinals({0xFFFFFFFFu}), std::nullopt},
        {"a dialog's owner", transient, cardinals({0x400001}), 0x400001},
        {"owned by no window", transient, cardinals({0}), std::nullopt},
        {"an owner in bytes", transient, octets(33, "x"), std::nullopt},
        {"a length of 2^32 - 1 over one word", first, withLength(cardinals({9}), 0xFFFFFFFFu), std::nullopt},
        {"a length of 2^30 over one word (wraps to 0 bytes in 32 bits)", first, withLength(cardinals({9}), 0x40000000u), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.decode(c.property.value()), c.expected) << c.name;
}

TEST(X11PropertyDecodersTest, WordListsAreBoundedAndHeldWhole)
{
    struct Case {
        const char* name;
        Property property;
        qsizetype maximum;
        std::optional<QList<quint32>> expected;
    };
    Property oddBytes = cardinals({1, 2});
    oddBytes.bytes.chop(1); // 7 bytes
    const Case cases[] = {
        {"three windows", cardinals({1, 2, 3}), 10, QList<quint32>{1, 2, 3}},
        {"cut at the bound", cardinals({1, 2, 3}), 2, QList<quint32>{1, 2}},
        {"empty", cardinals({}), 10, QList<quint32>{}},
        {"a negative bound", cardinals({1}), -1, QList<quint32>{}},
        {"an odd number of bytes for one word", withLength(oddBytes, 1), 10, QList<quint32>{1}},
        {"an odd number of bytes for two words", oddBytes, 10, std::nullopt},
        {"16-bit atoms", withFormat(cardinals({1, 2}), 16), 10, std::nullopt},
        {"unset", Property{0, 0, 0, {}}, 10, std::nullopt},
        {"declared past the bytes", withLength(cardinals({1, 2}), 3), 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words(c.property.value(), c.maximum), c.expected) << c.name;
}

TEST(X11PropertyDecodersTest, FrameExtentsAreFourSaneWidths)
{
    EXPECT_EQ(frameExtents(cardinals({1, 2, 20, 4}).value()), (X11FrameExtents{1, 2, 20, 4}));
    EXPECT_EQ(frameExtents(cardinals({1, 2, 20, 4, 99}).value()), (X11FrameExtents{1, 2, 20, 4}));
    EXPECT_EQ(frameExtents(cardinals({1, 2, 3}).value()), std::nullopt);
    EXPECT_EQ(frameExtents(cardinals({0xFFFFFFFFu, 0, 0, 0}).value()), std::nullopt);
    EXPECT_EQ(frameExtents(cardinals({0, 0, 0, maximumFrameExtent + 1}).value()), std::nullopt);
    EXPECT_EQ(frameExtents(withLength(cardinals({1, 2, 3, 4}), 5).value()), std::nullopt);
}

TEST(X11PropertyDecodersTest, TextIsDecodedByItsTypeUpToItsFirstNulAndItsBound)
{
    struct Case {
        const char* name;
        Property property;
        std::optional<QString> expected;
    };
    const QString replacement(QChar::ReplacementCharacter);
    QByteArray longUtf8(maximumTextBytes - 1, 'a');
    longUtf8 += "\xc3\xa9";
    const Case cases[] = {
        {"Latin-1 STRING", octets(kString, "Caf\xe9"), QStringLiteral("Caf\u00e9")},
        {"STRING with a NUL inside", octets(kString, QByteArray("Caf\xe9\0tail", 9)), QStringLiteral("Caf\u00e9")},
        {"UTF-8", octets(kUtf8, "Caf\xc3\xa9"), QStringLiteral("Caf\u00e9")},
        {"bytes that are no UTF-8", octets(kUtf8, "\xff\xfeHi\xc3"), replacement + replacement + QStringLiteral("Hi") + replacement},
        {"UTF-8 with a NUL inside", octets(kUtf8, QByteArray("ab\0cd", 5)), QStringLiteral("ab")},
        {"COMPOUND_TEXT in Latin-1", octets(kCompound, "Caf\xe9"), QStringLiteral("Caf\u00e9")},
        {"COMPOUND_TEXT with UTF-8", octets(kCompound, "a\x1b%G\xe2\x82\xac\x1b%@b"), QStringLiteral("a\u20acb")},
        {"COMPOUND_TEXT in a two-byte set", octets(kCompound, "\x1b$(B\x30\x21"), replacement + replacement},
        {"COMPOUND_TEXT with a cut sequence", octets(kCompound, "x\x1b"), QStringLiteral("x")},
        {"COMPOUND_TEXT with controls", octets(kCompound, "a\x07\x9b" "1]b\x85"), QStringLiteral("ab")},
        {"STRING past the bound", octets(kString, QByteArray(3 * maximumTextBytes, 'a')), QString(maximumTextBytes, u'a')},
        {"UTF-8 cut before a character", octets(kUtf8, longUtf8), QString(maximumTextBytes - 1, u'a')},
        {"empty", octets(kString, ""), QString()},
        {"another type", octets(4, "abc"), std::nullopt},
        {"16-bit STRING", withFormat(withLength(octets(kString, "abcd"), 2), 16), std::nullopt},
        {"declared past the bytes", withLength(octets(kString, "abc"), 4), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.property.value(), textTypes), c.expected) << c.name;
    // No UTF8_STRING interned: a property of type 0 is no UTF-8.
    EXPECT_EQ(text(octets(0, "abc").value(), {}), std::nullopt);
}

TEST(X11PropertyDecodersTest, IdentifiersAreValidUtf8WithoutNuls)
{
    struct Case {
        const char* name;
        Property property;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"an application id", octets(kUtf8, "org.example.App"), QStringLiteral("org.example.App")},
        {"one NUL at the end", octets(kUtf8, QByteArray("org.example.App\0", 16)), QStringLiteral("org.example.App")},
        {"a NUL inside", octets(kUtf8, QByteArray("a\0b", 3)), std::nullopt},
        {"an overlong NUL", octets(kUtf8, "ab\xc0\x80"), std::nullopt},
        {"a lone surrogate", octets(kUtf8, "\xed\xa0\x80"), std::nullopt},
        {"past the bound", octets(kUtf8, QByteArray(maximumIdentifierBytes + 1, 'a')), std::nullopt},
        {"in words", cardinals({0x41414141}), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(identifier(c.property.value()), c.expected) << c.name;
}

TEST(X11PropertyDecodersTest, TheWindowClassIsTwoNamesKeptByteForByte)
{
    struct Case {
        const char* name;
        Property property;
        std::optional<X11WindowClassNames> expected;
    };
    const Case cases[] = {
        {"instance and class", octets(kString, QByteArray("xterm\0XTerm\0", 12)), X11WindowClassNames{QStringLiteral("xterm"), QStringLiteral("XTerm")}},
        {"no terminators", octets(kString, "only"), X11WindowClassNames{QStringLiteral("only"), {}}},
        {"no final terminator", octets(kString, QByteArray("a\0B", 3)), X11WindowClassNames{QStringLiteral("a"), QStringLiteral("B")}},
        {"more than two", octets(kString, QByteArray("a\0B\0c\0", 6)), X11WindowClassNames{QStringLiteral("a"), QStringLiteral("B")}},
        {"Latin-1 and UTF-8", octets(kString, QByteArray("caf\xe9\0Caf\xc3\xa9\0", 11)),
         X11WindowClassNames{QStringLiteral("caf\u00e9"), QStringLiteral("Caf\u00e9")}},
        {"two NULs", octets(kString, QByteArray("\0\0", 2)), X11WindowClassNames{}},
        {"in words", cardinals({0x74736f68u, 0x656cu}), std::nullopt},
        {"past the bound", octets(kString, QByteArray(maximumIdentifierBytes + 1, 'a')), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowClass(c.property.value()), c.expected) << c.name;
}

TEST(X11PropertyDecodersTest, TheHintsNameAnIconOnlyWhereTheirFlagsSaySo)
{
    const quint32 both = (1u << 2) | (1u << 5);
    EXPECT_EQ(iconHints(cardinals({both, 1, 1, 0x200001, 0, 0, 0, 0x200002, 0}).value()), (X11IconHints{0x200001, 0x200002}));
    EXPECT_EQ(iconHints(cardinals({1u << 2, 1, 1, 0x200001, 0, 0, 0, 0x200002}).value()), (X11IconHints{0x200001, 0}));
    EXPECT_EQ(iconHints(cardinals({1, 1, 1, 0x200001, 0, 0, 0, 0x200002, 0}).value()), (X11IconHints{0, 0}));
    EXPECT_EQ(iconHints(cardinals({both, 1, 1, 0x200001, 0, 0, 0}).value()), std::nullopt);
    EXPECT_EQ(iconHints(octets(35, QByteArray(36, '\xff')).value()), std::nullopt);
}

TEST(X11PropertyDecodersTest, AnIconIsTakenOnlyWhereItsSidesFitTheProperty)
{
    struct Case {
        const char* name;
        Property property;
        int wanted;
        std::optional<QSize> expected;
    };
    QList<quint32> sizes{16, 16};
    sizes += QList<quint32>(16 * 16, 0xFF0000FFu);
    sizes += {64, 64};
    sizes += QList<quint32>(64 * 64, 0xFF00FF00u);
    sizes += {128, 128};
    sizes += QList<quint32>(128 * 128, 0xFFFF0000u);
    QList<quint32> wide{quint32(maximumIconSide + 1), 1};
    wide += QList<quint32>(maximumIconSide + 1, 0);
    const Case cases[] = {
        {"4294967295 a side", cardinals({0xFFFFFFFFu, 0xFFFFFFFFu, 1, 2, 3, 4}), 64, std::nullopt},
        {"a product past 2^63", cardinals({0xFFFFFFFFu, 0x80000001u, 1, 2, 3, 4}), 64, std::nullopt},
        {"a product past 32 bits", cardinals({65536, 65537, 1, 2}), 64, std::nullopt},
        {"a product of 2^32 (0 in 32 bits)", cardinals({65536, 65536, 1, 2}), 64, std::nullopt},
        {"2 × 2", cardinals({2, 2, 1, 2, 3, 4}), 64, QSize(2, 2)},
        {"2 × 2 with a pixel short", cardinals({2, 2, 1, 2, 3}), 64, std::nullopt},
        {"2 × 2, then a lie", cardinals({2, 2, 1, 2, 3, 4, 0xFFFFFFFFu, 2, 5}), 64, QSize(2, 2)},
        {"a side 0", cardinals({0, 5}), 64, std::nullopt},
        {"past the largest side", cardinals(wide), 64, std::nullopt},
        {"the wanted size", cardinals(sizes), 64, QSize(64, 64)},
        {"the largest below", cardinals(sizes), 100, QSize(64, 64)},
        {"the smallest above", cardinals(sizes), 8, QSize(16, 16)},
        {"in bytes", octets(kCardinal, QByteArray(24, '\x01')), 64, std::nullopt},
        {"declared past the bytes", withLength(cardinals({2, 2, 1, 2, 3, 4}), 7), 64, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto image = icon(c.property.value(), c.wanted);
        EXPECT_EQ(image ? std::optional<QSize>(image->size()) : std::nullopt, c.expected) << c.name;
    }
    const auto small = icon(cardinals({2, 1, 0xFF112233u, 0x80445566u}).value(), 64);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(small->pixel(1, 0), 0x80445566u);
    EXPECT_EQ(icon(cardinals(sizes).value(), 64)->pixel(5, 5), 0xFF00FF00u);
}

TEST(X11PropertyDecodersTest, TheServersClientIdsGiveAPidOnlyFromARecordTheyHoldWhole)
{
    const auto ids = [](const QList<quint32>& words) { return QByteArray(reinterpret_cast<const char*>(words.constData()), words.size() * 4); };
    struct Case {
        const char* name;
        QByteArray ids;
        quint32 count;
        std::optional<qint32> expected;
    };
    const Case cases[] = {
        {"a pid", ids({0x200000, 2, 4, 4321}), 1, 4321},
        {"after a client id", ids({0x200000, 1, 0, 0x200000, 2, 4, 4321}), 2, 4321},
        {"after a longer record", ids({0x200000, 1, 8, 7, 7, 0x200000, 2, 4, 4321}), 2, 4321},
        {"a record past the reply", ids({0x200000, 2, 0xFFFFFFFFu, 4321}), 1, std::nullopt},
        {"more records than bytes", ids({0x200000, 1, 0}), 1000000, std::nullopt},
        {"a pid that reads as -1", ids({0x200000, 2, 4, 0xFFFFFFFFu}), 1, std::nullopt},
        {"a pid without its value", ids({0x200000, 2, 0}), 1, std::nullopt},
        {"a cut header", ids({0x200000, 2}), 1, std::nullopt},
        {"none counted", ids({0x200000, 2, 4, 4321}), 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clientProcessId(c.ids, c.count), c.expected) << c.name;
}

TEST(X11PropertyDecodersTest, PixmapsAreReadInTheServersLayoutWithinTheirBytes)
{
    const X11ImageLayout colour{2, 1, 24, 32, 32, true, true};
    const QByteArray twoPixels("\x00\x88\xff\x00\x11\x22\x33\x00", 8);
    const auto read = pixmapImage(twoPixels, colour);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixel(0, 0), 0xFFFF8800u);
    EXPECT_EQ(read->pixel(1, 0), 0xFF332211u);
    X11ImageLayout bigEndian = colour;
    bigEndian.leastSignificantByteFirst = false;
    EXPECT_EQ(pixmapImage(twoPixels, bigEndian)->pixel(0, 0), 0xFF88FF00u);

    // Three pixels of a bitmap, black, white, black: one 32-bit unit a row.
    const X11ImageLayout bitmap{3, 2, 1, 1, 32, true, true};
    const QByteArray bits("\x05\0\0\0\x02\0\0\0", 8);
    const auto logo = pixmapImage(bits, bitmap);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(logo->pixel(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(logo->pixel(2, 0), 0xFF000000u);
    EXPECT_EQ(logo->pixel(1, 1), 0xFF000000u);
    X11ImageLayout mostFirst = bitmap;
    mostFirst.leastSignificantBitFirst = mostFirst.leastSignificantByteFirst = false;
    EXPECT_EQ(pixmapImage(QByteArray("\xa0\0\0\0\0\0\0\0", 8), mostFirst)->pixel(2, 0), 0xFF000000u);

    struct Refusal {
        const char* name;
        QByteArray data;
        X11ImageLayout layout;
    };
    X11ImageLayout mixed = bitmap;
    mixed.leastSignificantBitFirst = false;
    const Refusal refusals[] = {
        {"no width", twoPixels, {0, 1, 24, 32, 32, true, true}},
        {"a negative height", twoPixels, {2, -1, 24, 32, 32, true, true}},
        {"past the largest side", QByteArray(4 * (maximumPixmapIconSide + 1), 0), {maximumPixmapIconSide + 1, 1, 24, 32, 32, true, true}},
        {"depth 16", twoPixels, {2, 1, 16, 16, 32, true, true}},
        {"24 bits a pixel", twoPixels, {2, 1, 24, 24, 32, true, true}},
        {"a pad of 12", twoPixels, {2, 1, 24, 32, 12, true, true}},
        {"a row short", twoPixels, {2, 2, 24, 32, 32, true, true}},
        {"a padded bitmap row short", QByteArray("\x05\0\0\0\x02", 5), bitmap},
        {"bytes and bits in other orders", bits, mixed},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(pixmapImage(r.data, r.layout), std::nullopt) << r.name;
}

TEST(X11PropertyDecodersTest, AMaskClearsWhatItLeavesOutOnlyWhenItFitsTheImage)
{
    const QImage image = *pixmapImage(QByteArray("\x00\x88\xff\x00\x11\x22\x33\x00", 8), {2, 1, 24, 32, 32, true, true});
    const X11ImageLayout maskLayout{2, 1, 1, 1, 32, true, true};
    const QImage shown = masked(image, QByteArray("\x01\0\0\0", 4), maskLayout);
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFF8800u);
    EXPECT_EQ(qAlpha(shown.pixel(1, 0)), 0);
    EXPECT_EQ(masked(image, QByteArray("\x01\0\0\0", 4), {3, 1, 1, 1, 32, true, true}), image);
    EXPECT_EQ(masked(image, QByteArray("\x01", 1), maskLayout), image);
    EXPECT_EQ(masked(image, QByteArray("\x01\0\0\0", 4), {2, 1, 24, 32, 32, true, true}), image);
}

} // namespace
} // namespace quaymark::platform
