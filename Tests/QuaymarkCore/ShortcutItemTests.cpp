#include "Shortcuts/ShortcutItem.hpp"
#include "Shortcuts/ShortcutKind.hpp"
#include "Shortcuts/ShortcutTextIcon.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>

using namespace quaymark;

namespace {

TEST(ShortcutKind, ClassifiesTypedText)
{
    struct Case {
        QString text;
        ShortcutKind expected;
    };
    const Case cases[] = {
        {QStringLiteral("  /Applications/Safari.app\n"), ShortcutKind::app},
        {QStringLiteral("Notes.app"), ShortcutKind::app},
        {QStringLiteral("/Users/u/Applications/Tools/thing"), ShortcutKind::app},
        {QStringLiteral("Notes.APP"), ShortcutKind::url}, // suffix test is case-sensitive; https://Notes.APP has a dotted host
        {QStringLiteral("https://example.org/Applications/x"), ShortcutKind::app}, // the application test comes first
        {QStringLiteral("example.org"), ShortcutKind::url},
        {QStringLiteral("localhost"), ShortcutKind::url},
        {QStringLiteral("intranet"), ShortcutKind::scheme},
        {QStringLiteral("HTTP://Example.org"), ShortcutKind::url},
        {QStringLiteral("ftp://example.org"), ShortcutKind::scheme},
        {QStringLiteral("http://intranet"), ShortcutKind::url},
        {QStringLiteral("example.org:8080"), ShortcutKind::scheme},
        {QStringLiteral("x-apple.systempreferences:"), ShortcutKind::scheme},
        {QStringLiteral(""), ShortcutKind::scheme},
        {QStringLiteral("   "), ShortcutKind::scheme},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutKinds::detect(c.text), c.expected) << c.text.toStdString();
}

TEST(ShortcutKind, CompletesWebAddresses)
{
    struct Case {
        QString text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral(" example.org/path?q=1 "), QStringLiteral("https://example.org/path?q=1")},
        {QStringLiteral("localhost"), QStringLiteral("https://localhost")},
        {QStringLiteral("intranet"), std::nullopt},
        {QStringLiteral("http://intranet"), QStringLiteral("http://intranet")},
        {QStringLiteral("HTTPS://Example.org/A"), QStringLiteral("https://example.org/A")},
        {QStringLiteral("mailto:someone@example.org"), std::nullopt},
        {QStringLiteral("example.org:8080"), std::nullopt},
        {QStringLiteral("\n"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto url = ShortcutKinds::webURL(c.text);
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.expected) << c.text.toStdString();
    }
}

TEST(ShortcutTextIcon, NormalisesToFourAsciiOrTwoOtherCharacters)
{
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("  abcdef  "), QStringLiteral("abcd")},
        {QStringLiteral("ab\r\ncd ef"), QStringLiteral("abcd")},
        {QStringLiteral("a\nb\rc"), QStringLiteral("abc")},
        {QStringLiteral("汉字词"), QStringLiteral("汉字")},
        {QStringLiteral("ab汉"), QStringLiteral("ab")},
        {QStringLiteral("ab\u2028cde"), QStringLiteral("ab")}, // the non-ASCII test runs before line breaks go
        {QStringLiteral("e\u0301e\u0301e\u0301"), QStringLiteral("e\u0301e\u0301")}, // characters, not scalars
        {QStringLiteral("ab"), QStringLiteral("ab")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutTextIcon::normalizedText(c.text), c.expected) << c.text.toStdString();
}

TEST(ShortcutItem, ResolvedIconStyle)
{
    ShortcutItem item = ShortcutItem::empty();
    EXPECT_EQ(item.resolvedIconStyle(), ShortcutIconStyle::automatic);
    item.iconImagePath = QString();
    EXPECT_EQ(item.resolvedIconStyle(), ShortcutIconStyle::automatic);
    item.iconImagePath = QStringLiteral("/tmp/icon.png");
    EXPECT_EQ(item.resolvedIconStyle(), ShortcutIconStyle::custom);
    item.iconStyle = ShortcutIconStyle::text;
    EXPECT_EQ(item.resolvedIconStyle(), ShortcutIconStyle::text);
}

TEST(ShortcutItem, EmptyIsFreshEachTimeAndDefaultsAreMadeOnce)
{
    const ShortcutItem first = ShortcutItem::empty();
    EXPECT_NE(first.id, ShortcutItem::empty().id);
    EXPECT_EQ(first.title, QStringLiteral("未设置"));
    EXPECT_EQ(first.kind, ShortcutKind::url);
    EXPECT_EQ(first.symbolName, "plus");

    const auto& defaults = ShortcutItem::defaultItems();
    ASSERT_EQ(defaults.size(), 4);
    EXPECT_EQ(ShortcutItem::defaultItems(), defaults);
    QSet<QUuid> ids;
    for (const ShortcutItem& item : defaults) {
        ids.insert(item.id);
        EXPECT_EQ(ShortcutKinds::detect(item.value), item.kind) << item.value.toStdString();
    }
    EXPECT_EQ(ids.size(), 4);
}

TEST(ShortcutItem, JsonRoundTripAndStrictness)
{
    ShortcutItem full{QUuid::createUuid(), QStringLiteral(" Title "), QStringLiteral("  example.org "), ShortcutKind::url,
                      QStringLiteral("globe"), QStringLiteral("quaymark-asset:a"), ShortcutIconStyle::text,
                      ShortcutTextIcon{QStringLiteral("Hi"), QStringLiteral("FF0000")}, QStringLiteral("")};
    EXPECT_EQ(decodeJsonValue<ShortcutItem>(encodeJsonValue(full)), full); // texts are kept as they are
    const ShortcutItem bare = ShortcutItem::empty();
    const QJsonObject encoded = encodeJsonValue(bare).toObject();
    EXPECT_EQ(encoded.keys(), QStringList({"id", "kind", "symbolName", "title", "value"}));
    EXPECT_EQ(encoded.value("id").toString(), bare.id.toString(QUuid::WithoutBraces).toUpper());

    const QByteArray base = R"({"id":"E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00","title":"T","value":"v","kind":"url","symbolName":"s")";
    struct Case {
        QByteArray extra; // appended members, or a replacement object when it starts with '{'
        bool decodes;
    };
    const Case cases[] = {
        {"}", true},
        {R"(,"iconStyle":null,"textIcon":null,"other":[1]})", true},
        {R"({"id":"E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00","title":"T","value":"v","kind":"url"})", false},
        {R"({"id":"nope","title":"T","value":"v","kind":"url","symbolName":"s"})", false},
        {R"({"id":"E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00","title":"T","value":"v","kind":"URL","symbolName":"s"})", false},
        {R"({"id":"E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00","title":null,"value":"v","kind":"url","symbolName":"s"})", false},
        {R"(,"iconStyle":"fancy"})", false},
        {R"(,"textIcon":{"text":"A"}})", false},
        {R"(,"iconImagePath":5})", false},
    };
    for (const Case& c : cases) {
        const QByteArray json = c.extra.startsWith('{') ? c.extra : base + c.extra;
        EXPECT_EQ(decodeJsonBytes<ShortcutItem>(json).has_value(), c.decodes) << json.constData();
    }
    EXPECT_EQ(decodeJsonBytes<ShortcutItem>(base + "}")->iconStyle, std::nullopt);
}

} // namespace
