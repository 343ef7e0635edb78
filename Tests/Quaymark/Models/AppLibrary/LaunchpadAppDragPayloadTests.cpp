// The dragged application's JSON and drag text: what is written, and which texts read back.
#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

const LaunchpadAppDragPayload kSafari{QStringLiteral("bundle:com.apple.Safari"), QStringLiteral("Safari"),
                                      QStringLiteral("com.apple.Safari"), QStringLiteral("/usr/share/applications/safari.desktop")};

TEST(LaunchpadAppDragPayloadTest, TheWriterKeepsTheKeyOrderAndLeavesOutAMissingIdentifier)
{
    EXPECT_EQ(kSafari.json(), QByteArray(R"({"id":"bundle:com.apple.Safari","name":"Safari","bundleIdentifier":"com.apple.Safari",)"
                                         R"("appPath":"/usr/share/applications/safari.desktop"})"));
    LaunchpadAppDragPayload plain = kSafari;
    plain.bundleIdentifier.reset();
    plain.name = QStringLiteral("Quote \" and \\ 中文");
    EXPECT_EQ(plain.json(), QByteArray(R"({"id":"bundle:com.apple.Safari","name":"Quote \" and \\ )") + QStringLiteral("中文").toUtf8()
                                + R"(","appPath":"/usr/share/applications/safari.desktop"})");
    EXPECT_EQ(plain.dragText(), QStringLiteral("quaymark-app:") + QString::fromUtf8(plain.json()));
    EXPECT_EQ(LaunchpadAppDragPayload::fromDragText(plain.dragText()), plain);
    EXPECT_EQ(LaunchpadAppDragPayload::fromDragText(kSafari.dragText()), kSafari);
}

TEST(LaunchpadAppDragPayloadTest, OnlyAPrefixedCompletePayloadReads)
{
    const LaunchpadAppDragPayload noIdentifier{kSafari.id, kSafari.name, std::nullopt, kSafari.appPath};
    const QString json = QString::fromUtf8(kSafari.json());
    struct Row {
        const char* name;
        QString text;
        std::optional<LaunchpadAppDragPayload> expected;
    };
    const QString deep = QStringLiteral("quaymark-app:{\"id\":\"a\",\"name\":\"n\",\"appPath\":\"/p\",\"x\":")
                         + QString(40, QLatin1Char('[')) + QString(40, QLatin1Char(']')) + QLatin1Char('}');
    const QString huge = QStringLiteral("quaymark-app:{\"id\":\"a\",\"name\":\"") + QString(70 * 1024, QLatin1Char('n'))
                         + QStringLiteral("\",\"appPath\":\"/p\"}");
    const Row rows[] = {
        {"payload", QStringLiteral("quaymark-app:") + json, kSafari},
        {"keys in another order, an unknown key", QStringLiteral(R"(quaymark-app:{"appPath":"/p","extra":[1,{"a":2}],"name":"n","id":"a"})"),
         LaunchpadAppDragPayload{"a", "n", std::nullopt, "/p"}},
        {"identifier null", QStringLiteral(R"(quaymark-app:{"id":"bundle:com.apple.Safari","name":"Safari","bundleIdentifier":null,"appPath":"/usr/share/applications/safari.desktop"})"), noIdentifier},
        {"bare prefix", QStringLiteral("quaymark-app:"), std::nullopt},
        {"prefix in capitals", QStringLiteral("Quaymark-App:") + json, std::nullopt},
        {"no prefix", json, std::nullopt},
        {"blank before the prefix", QStringLiteral(" quaymark-app:") + json, std::nullopt},
        {"shortcut text", QStringLiteral("quaymark-shortcut:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F03"), std::nullopt},
        {"no name", QStringLiteral(R"(quaymark-app:{"id":"a","appPath":"/p"})"), std::nullopt},
        {"no id", QStringLiteral(R"(quaymark-app:{"name":"n","appPath":"/p"})"), std::nullopt},
        {"no path", QStringLiteral(R"(quaymark-app:{"id":"a","name":"n"})"), std::nullopt},
        {"name null", QStringLiteral(R"(quaymark-app:{"id":"a","name":null,"appPath":"/p"})"), std::nullopt},
        {"id a number", QStringLiteral(R"(quaymark-app:{"id":7,"name":"n","appPath":"/p"})"), std::nullopt},
        {"identifier a number", QStringLiteral(R"(quaymark-app:{"id":"a","name":"n","bundleIdentifier":1,"appPath":"/p"})"), std::nullopt},
        {"an array", QStringLiteral(R"(quaymark-app:[{"id":"a","name":"n","appPath":"/p"}])"), std::nullopt},
        {"truncated", QStringLiteral("quaymark-app:") + json.left(json.size() - 1), std::nullopt},
        {"truncated in a string", QStringLiteral("quaymark-app:") + json.left(20), std::nullopt},
        {"trailing garbage", QStringLiteral("quaymark-app:") + json + QStringLiteral("}"), std::nullopt},
        {"a lone surrogate", QStringLiteral("quaymark-app:{\"id\":\"a") + QChar(0xD800) + QStringLiteral("\",\"name\":\"n\",\"appPath\":\"/p\"}"), std::nullopt},
        {"nested too deep", deep, std::nullopt},
        {"beyond the size bound", huge, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LaunchpadAppDragPayload::fromDragText(row.text), row.expected) << row.name;
}

TEST(LaunchpadAppDragPayloadTest, EntryBytesMustBeValidUtf8)
{
    const QByteArray valid = kSafari.dragText().toUtf8();
    EXPECT_EQ(LaunchpadAppDragPayload::fromDragTextBytes(valid), kSafari);
    QByteArray invalid = valid;
    invalid.insert(invalid.indexOf("Safari\""), "\xff\xfe");
    EXPECT_EQ(LaunchpadAppDragPayload::fromDragTextBytes(invalid), std::nullopt);
    QByteArray overlong = valid;
    overlong.insert(overlong.indexOf("Safari\""), "\xc0\xaf"); // "/" in two bytes
    EXPECT_EQ(LaunchpadAppDragPayload::fromDragTextBytes(overlong), std::nullopt);
    EXPECT_EQ(LaunchpadAppDragPayload::fromDragTextBytes(valid.left(valid.size() / 2)), std::nullopt);
    EXPECT_EQ(LaunchpadAppDragPayload::fromDragTextBytes(QByteArray()), std::nullopt);
}

} // namespace
} // namespace quaymark
