#include "Persistence/QuaymarkCheckedImport.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using namespace quaymark;

namespace checked_import_test {

QByteArray fileWith(const char* configuration, qint64 version = 1, const char* format = "com.quaymark.configuration")
{
    const QJsonObject top{{QStringLiteral("format"), QString::fromLatin1(format)},
                          {QStringLiteral("version"), version},
                          {QStringLiteral("configuration"), QJsonDocument::fromJson(configuration).object()}};
    return QJsonDocument(top).toJson();
}

void expectSameRecovery(const std::expected<QuaymarkConfigurationRecovery, QuaymarkConfigurationError>& taken,
                        const std::expected<QuaymarkConfigurationRecovery, QuaymarkConfigurationError>& decoded)
{
    ASSERT_EQ(taken.has_value(), decoded.has_value());
    if (!taken)
        return;
    EXPECT_EQ(taken->document, decoded->document);
    EXPECT_EQ(taken->stored, decoded->stored);
    EXPECT_EQ(taken->resetKeys, decoded->resetKeys);
}

// The check accepts and refuses what the strict codec does, with its kind of error, and the
// import then reads what a decoding of its own would have read.
TEST(CheckedImport, TheCheckAcceptsWhatTheCodecAcceptsAndTheImportReadsTheSame)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a configuration", fileWith(R"({"appearance": {"theme": "dark", "panelFontSize": 20}})")},
        {"keys of a newer build", fileWith(R"({"appearance": {"theme": "light"}, "laterFeature": {"on": true}})")},
        {"a value that does not read", fileWith(R"({"appearance": {"panelFontSize": "big"}})")},
        {"a value out of range", fileWith(R"({"appearance": {"panelFontSize": 41}})")},
        {"another format", fileWith("{}", 1, "com.example.other")},
        {"another version", fileWith("{}", 2)},
        {"no JSON", QByteArray("{ damaged")},
        {"nothing", QByteArray()},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const auto strict = QuaymarkConfigurationCodec::decode(one.bytes);
        const auto checked = QuaymarkCheckedImport::check(one.bytes);
        ASSERT_EQ(checked.has_value(), strict.has_value());
        if (!checked) {
            EXPECT_EQ(checked.error().kind, strict.error().kind);
            continue;
        }
        expectSameRecovery(QuaymarkCheckedImport::take(one.bytes), QuaymarkConfigurationRecovering::decode(one.bytes));
        // Taken once; the next import of the same bytes decodes them again, to the same.
        expectSameRecovery(QuaymarkCheckedImport::take(one.bytes), QuaymarkConfigurationRecovering::decode(one.bytes));
    }
}

TEST(CheckedImport, BytesOtherThanTheCheckedOnesAreDecodedAsTheyAre)
{
    const QByteArray checkedFile = fileWith(R"({"appearance": {"theme": "dark"}})");
    const QByteArray changedFile = fileWith(R"({"appearance": {"theme": "light"}})");
    ASSERT_TRUE(QuaymarkCheckedImport::check(checkedFile).has_value());

    const auto changed = QuaymarkCheckedImport::take(changedFile);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->document.configuration.appearance.theme, QuaymarkTheme::light);
    const auto checked = QuaymarkCheckedImport::take(checkedFile);
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(checked->document.configuration.appearance.theme, QuaymarkTheme::dark);

    // A file checked, then refused by a later check, is not what a later import of it reads.
    ASSERT_TRUE(QuaymarkCheckedImport::check(checkedFile).has_value());
    ASSERT_FALSE(QuaymarkCheckedImport::check(fileWith(R"({"appearance": {"panelFontSize": "big"}})")).has_value());
    expectSameRecovery(QuaymarkCheckedImport::take(checkedFile), QuaymarkConfigurationRecovering::decode(checkedFile));
}

} // namespace checked_import_test
