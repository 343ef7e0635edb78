#include "JsonText.hpp"
#include "ProbeItem.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <set>

using namespace quaymark::probe;

namespace {

QJsonArray parsedItems(const std::string& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    EXPECT_EQ(document.object().keys(), QStringList{QStringLiteral("items")});
    return document.object().value(QStringLiteral("items")).toArray();
}

ProbeItem fullItem()
{
    ProbeItem item;
    item.id = "app:com.example.player";
    item.title = "Tïtle \"quoted\" \\ back\nline";
    item.subtitle = "Artist · Album";
    item.source = "com.example.player";
    item.duration = 245.5;
    item.elapsed = 12.25;
    item.isPlaying = true;
    item.playbackMode = PlaybackMode::ListShuffle;
    item.supportsSingleLoop = true;
    item.supportsListLoop = false;
    item.supportsListShuffle = true;
    item.playbackRate = 1.5;
    item.sourceURL = "https://example.com/a/b";
    item.artworkBase64 = base64Encode("\x89PNG");
    item.commandTargetBundleIdentifier = "com.example.player";
    return item;
}

TEST(ProbeItemJson, WritesEveryKeyWithItsType)
{
    const QJsonArray items = parsedItems(answerLine({fullItem()}));
    ASSERT_EQ(items.size(), 1);
    const QJsonObject object = items.at(0).toObject();
    const std::set<QString> strings = {"id", "title", "subtitle", "source", "playbackMode", "sourceURL",
                                       "artworkBase64", "commandTargetBundleIdentifier"};
    const std::set<QString> numbers = {"duration", "elapsed", "playbackRate"};
    const std::set<QString> booleans = {"isPlaying", "supportsSingleLoop", "supportsListLoop",
                                        "supportsListShuffle", "isSystemPrimary"};
    EXPECT_EQ(object.size(), static_cast<qsizetype>(strings.size() + numbers.size() + booleans.size()));
    for (const QString& key : object.keys()) {
        const QJsonValue value = object.value(key);
        if (strings.contains(key))
            EXPECT_TRUE(value.isString()) << key.toStdString();
        else if (numbers.contains(key))
            EXPECT_TRUE(value.isDouble()) << key.toStdString();
        else if (booleans.contains(key))
            EXPECT_TRUE(value.isBool()) << key.toStdString();
        else
            ADD_FAILURE() << "unexpected key " << key.toStdString();
    }
    EXPECT_EQ(object.value("title").toString(), QString::fromUtf8("Tïtle \"quoted\" \\ back\nline"));
    EXPECT_EQ(object.value("subtitle").toString(), QString::fromUtf8("Artist · Album"));
    EXPECT_EQ(object.value("playbackMode").toString(), "listShuffle");
    EXPECT_EQ(object.value("duration").toDouble(), 245.5);
    EXPECT_EQ(object.value("elapsed").toDouble(), 12.25);
    EXPECT_EQ(object.value("playbackRate").toDouble(), 1.5);
    EXPECT_TRUE(object.value("isSystemPrimary").toBool());
    EXPECT_TRUE(object.value("supportsSingleLoop").toBool());
    EXPECT_FALSE(object.value("supportsListLoop").toBool());
    EXPECT_EQ(QByteArray::fromBase64(object.value("artworkBase64").toString().toLatin1()), QByteArray("\x89PNG"));
}

TEST(ProbeItemJson, LeavesUnknownValuesOutAndWritesTextAsUtf8)
{
    ProbeItem item;
    item.id = "system";
    item.title = untitledText;
    const std::string line = answerLine({item, item});
    // Non-ASCII text travels as UTF-8, not as escapes; the primary rate is the integer 0.
    EXPECT_NE(line.find(untitledText), std::string::npos);
    EXPECT_NE(line.find(R"("playbackRate":0})"), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const QJsonArray items = parsedItems(line);
    ASSERT_EQ(items.size(), 2);
    const QJsonObject object = items.at(0).toObject();
    EXPECT_EQ(object.size(), 13);
    for (const char* optional : {"sourceURL", "artworkBase64", "commandTargetBundleIdentifier"})
        EXPECT_FALSE(object.contains(optional)) << optional;
}

TEST(ProbeItemJson, AnswerIsEmptyListWhenAnItemCannotBeWritten)
{
    EXPECT_EQ(answerLine({}), emptyAnswer);
    ProbeItem broken = fullItem();
    broken.title = "bad \xfe text";
    EXPECT_EQ(answerLine({fullItem(), broken}), emptyAnswer);
    ProbeItem infinite = fullItem();
    infinite.duration = std::numeric_limits<double>::infinity();
    EXPECT_EQ(answerLine({infinite}), emptyAnswer);
    ProbeItem notANumber = fullItem();
    notANumber.elapsed = std::nan("");
    EXPECT_EQ(answerLine({notANumber}), emptyAnswer);
}

TEST(ProbeItemJson, ControlCharactersAreEscaped)
{
    std::string out;
    ASSERT_TRUE(appendJsonString(out, std::string("a\x01\x1f\t\"", 5)));
    EXPECT_EQ(out, R"("a\u0001\u001f\t\"")");
}

TEST(Base64, MatchesStandardAlphabetWithPadding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\xfe", 3), "+//+"},
    };
    for (const auto& [bytes, encoded] : cases)
        EXPECT_EQ(base64Encode(bytes), encoded) << encoded;
}

TEST(JsonReader, AcceptsValidAndRejectsInvalidDocuments)
{
    const std::pair<const char*, bool> cases[] = {
        {R"({"a":[1,-2.5e3,true,false,null,"x\/y\u00e9\ud83d\ude00"]})", true},
        {"  [ ]  ", true},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {"[01]", false},
        {"[1.]", false},
        {R"(["\ud83d"])", false},
        {R"(["tab	inside"])", false},
        {"[1] x", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(parseJson(text).has_value(), valid) << text;

    const auto document = parseJson(R"({"s":"x\/y\u00e9\ud83d\ude00","n":-2.5e3,"b":true})");
    ASSERT_TRUE(document && document->object());
    EXPECT_EQ(*document->object()->at("s").string(), "x/y\u00e9\U0001F600");
    EXPECT_EQ(document->object()->at("n").number(), -2500.0);
    EXPECT_EQ(document->object()->at("b").boolean(), true);
}

TEST(JsonReader, RefusesNestingPastItsLimit)
{
    EXPECT_TRUE(parseJson(std::string(60, '[') + std::string(60, ']')).has_value());
    // A value below exactly the bound of arrays and objects reads; one level more does not.
    for (const int extra : {0, 1}) {
        const int arrays = maximumJsonDepth + extra - 1;
        const std::string nested = R"({"a":)" + std::string(arrays, '[') + "0" + std::string(arrays, ']') + "}";
        EXPECT_EQ(parseJson(nested).has_value(), extra == 0) << "extra " << extra;
    }
    EXPECT_FALSE(parseJson(std::string(100000, '[') + std::string(100000, ']')).has_value());
}

} // namespace
