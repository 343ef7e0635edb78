// The dragged shortcut's id as a drop carries it: what is written, and which bytes read back.
#include "Models/Shortcuts/ShortcutDragPayload.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

const QUuid kID{QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B")};

TEST(ShortcutDragPayloadTest, TheWrittenFormsReadBack)
{
    EXPECT_EQ(ShortcutDragPayload::entryBytes(kID), QByteArray("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    EXPECT_EQ(ShortcutDragPayload::plainText(kID), QStringLiteral("quaymark-shortcut:6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    EXPECT_EQ(ShortcutDragPayload::idFromEntry(ShortcutDragPayload::entryBytes(kID)), kID);
    EXPECT_EQ(ShortcutDragPayload::idFromPlainText(ShortcutDragPayload::plainText(kID).toUtf8()), kID);
}

TEST(ShortcutDragPayloadTest, OnlyAWholeUuidReads)
{
    struct Row {
        const char* name;
        QByteArray entry;
        std::optional<QUuid> expected;
    };
    const Row rows[] = {
        {"lower case", "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b", kID},
        {"braces", "{6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B}", kID},
        {"surrounding blanks", " 6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B\n", kID},
        {"empty", "", std::nullopt},
        {"the null uuid", "00000000-0000-0000-0000-000000000000", std::nullopt},
        {"text after the uuid", "6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4BXYZ", std::nullopt},
        {"one brace", "{6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B", std::nullopt},
        {"not hex", "6G1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B", std::nullopt},
        {"no dashes", "6F1C2B3A4D5E4F608A7B9C0D1E2F3A4B", std::nullopt},
        {"past the bound", QByteArray(5000, ' ') + "6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ShortcutDragPayload::idFromEntry(row.entry), row.expected) << row.name;

    EXPECT_EQ(ShortcutDragPayload::idFromPlainText("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"), std::nullopt) << "no prefix";
    EXPECT_EQ(ShortcutDragPayload::idFromPlainText("Quaymark-Shortcut:6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"), std::nullopt)
        << "the prefix is matched exactly";
    EXPECT_EQ(ShortcutDragPayload::idFromPlainText("quaymark-shortcut:"), std::nullopt);
}

} // namespace
} // namespace quaymark
