#include "Json/JsonCoding.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <random>

using namespace quaymark;

namespace {

enum class Flavour { plain, extraHot };

} // namespace

template <>
struct quaymark::RawEnumTraits<Flavour> {
    static constexpr std::string_view typeName = "Flavour";
    static constexpr std::array cases{std::pair{Flavour::plain, std::string_view("plain")},
                                      std::pair{Flavour::extraHot, std::string_view("extraHot")}};
};

namespace {

struct Inner {
    QString label;
    std::optional<qint32> count;

    void encode(JsonObjectEncoder& e) const
    {
        e.encode("label", label);
        e.encode("count", count);
    }
    static Inner decode(JsonObjectDecoder& d) { return {d.decode<QString>("label"), d.decodeIfPresent<qint32>("count")}; }
    bool operator==(const Inner&) const = default;
};

struct Sample {
    QUuid id;
    QDateTime when;
    QByteArray bytes;
    Flavour flavour = Flavour::plain;
    QList<Inner> inners;
    std::optional<QUrl> link;
    QSet<QString> tags;
    QMap<QString, double> weights;

    void encode(JsonObjectEncoder& e) const
    {
        e.encode("id", id);
        e.encode("when", when);
        e.encode("bytes", bytes);
        e.encode("flavour", flavour);
        e.encode("inners", inners);
        e.encode("link", link);
        e.encode("tags", tags);
        e.encode("weights", weights);
    }
    static Sample decode(JsonObjectDecoder& d)
    {
        return {d.decode<QUuid>("id"),           d.decode<QDateTime>("when"),       d.decode<QByteArray>("bytes"),
                d.decode<Flavour>("flavour"),    d.decode<QList<Inner>>("inners"),  d.decodeIfPresent<QUrl>("link"),
                d.decode<QSet<QString>>("tags"), d.decode<QMap<QString, double>>("weights")};
    }
    bool operator==(const Sample&) const = default;
};

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

Sample sample()
{
    return {QUuid::fromString(QStringLiteral("e7a4d950-00b1-4d8c-a6a4-6b2e1a1b1e00")),
            QDateTime(QDate(2001, 1, 1), QTime(0, 1, 30), Qt::UTC),
            QByteArray("hi\x00!", 4),
            Flavour::extraHot,
            {{QStringLiteral("a"), 3}, {QStringLiteral("b"), std::nullopt}},
            QUrl(QStringLiteral("https://example.org/a b")),
            {QStringLiteral("x"), QStringLiteral("y")},
            {{QStringLiteral("k"), 0.5}}};
}

} // namespace


TEST(JsonCoding, EncodesEachValueInItsStoredForm)
{
    const QJsonObject encoded = encodeJsonValue(sample()).toObject();
    EXPECT_EQ(encoded.value("id").toString(), "E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00");
    EXPECT_DOUBLE_EQ(encoded.value("when").toDouble(), 90.0); // seconds since 2001-01-01 UTC
    EXPECT_EQ(encoded.value("bytes").toString(), "aGkAIQ==");
    EXPECT_EQ(encoded.value("flavour").toString(), "extraHot");
    EXPECT_EQ(encoded.value("link").toString(), "https://example.org/a%20b");
    // An absent optional member is left out, not written as null.
    const QJsonObject second = encoded.value("inners").toArray().at(1).toObject();
    EXPECT_FALSE(second.contains("count"));
    EXPECT_EQ(second.value("label").toString(), "b");
}

TEST(JsonCoding, RoundTripsThroughCompactAndPrettyText)
{
    const Sample value = sample();
    const auto compact = encodeJsonBytes(value);
    ASSERT_TRUE(compact.has_value());
    EXPECT_FALSE(compact->contains('\n'));
    EXPECT_EQ(decodeJsonBytes<Sample>(*compact), value);

    const auto pretty = writeJsonPretty(encodeJsonValue(value));
    ASSERT_TRUE(pretty.has_value());
    EXPECT_EQ(decodeJsonBytes<Sample>(*pretty), value);
}

TEST(JsonCoding, PrettyTextSortsKeysAtEveryDepthAndKeepsSlashes)
{
    const QJsonObject value = object(R"({"version":1,"configuration":{"z":[],"b":{"y":2,"a":"/x/y"}},"format":"f"})");
    const auto text = writeJsonPretty(value);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QByteArray("{\n"
                                "  \"configuration\" : {\n"
                                "    \"b\" : {\n"
                                "      \"a\" : \"/x/y\",\n"
                                "      \"y\" : 2\n"
                                "    },\n"
                                "    \"z\" : []\n"
                                "  },\n"
                                "  \"format\" : \"f\",\n"
                                "  \"version\" : 1\n"
                                "}"));
}

TEST(JsonCoding, TextEscapesControlCharactersAndKeepsUnicode)
{
    const auto text = writeJsonCompact(QJsonValue(QStringLiteral("a\"b\\c\n\x01/é")));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QByteArray("\"a\\\"b\\\\c\\n\\u0001/\xC3\xA9\""));
    EXPECT_EQ(parseJson(*text)->toString(), QStringLiteral("a\"b\\c\n\x01/é"));
}

TEST(JsonCoding, NumbersKeepIntegersExactAndRejectNonFiniteFloats)
{
    EXPECT_EQ(*encodeJsonBytes(qint64(9007199254740993)), "9007199254740993");
    EXPECT_EQ(*decodeJsonBytes<qint64>("9007199254740993"), 9007199254740993);
    EXPECT_EQ(*encodeJsonBytes(240.0), "240");
    EXPECT_EQ(*encodeJsonBytes(0.1), "0.1");

    QJsonObject withNaN;
    withNaN.insert("inner", QJsonObject{{"width", std::nan("")}});
    const auto failed = writeJsonPretty(withNaN);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, JsonCodingError::Kind::invalidValue);
    EXPECT_EQ(failed.error().codingPath, "inner.width");
}

TEST(JsonCoding, ParsesBareScalarsAndRejectsWhatIsNotOneValue)
{
    EXPECT_EQ(parseJson("true")->toBool(), true);
    EXPECT_EQ(parseJson(" \"x\" ")->toString(), "x");
    for (const char* bad : {"", "1,2", "[1] , [2", "{", "nope"}) {
        const auto parsed = parseJson(bad);
        ASSERT_FALSE(parsed.has_value()) << bad;
        EXPECT_EQ(parsed.error().kind, JsonCodingError::Kind::dataCorrupted) << bad;
    }
}

TEST(JsonCoding, StrictDecodingRejectsTheWholeValueNamingThePath)
{
    struct Case {
        const char* name;
        const char* json;
        JsonCodingError::Kind kind;
        const char* path;
    };
    const char* good = R"({"id":"E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00","when":0,"bytes":"","flavour":"plain",
                          "inners":[{"label":"a"}],"tags":[],"weights":{}})";
    const Case cases[] = {
        {"missing key", R"({"when":0})", JsonCodingError::Kind::keyNotFound, ""},
        {"null required", R"({"id":null})", JsonCodingError::Kind::valueNotFound, "id"},
        {"bad uuid", R"({"id":"E7A4D950"})", JsonCodingError::Kind::dataCorrupted, "id"},
        {"date as text", R"({"when":"2001"})", JsonCodingError::Kind::typeMismatch, "when"},
        {"bad base64", R"({"bytes":"*"})", JsonCodingError::Kind::dataCorrupted, "bytes"},
        {"unknown raw value", R"({"flavour":"Plain"})", JsonCodingError::Kind::dataCorrupted, "flavour"},
        {"nested wrong type", R"({"inners":[{"label":"a"},{"label":"b","count":"3"}]})",
         JsonCodingError::Kind::typeMismatch, "inners[1].count"},
        {"fraction for integer", R"({"inners":[{"label":"a","count":1.5}]})", JsonCodingError::Kind::dataCorrupted,
         "inners[0].count"},
        {"integer out of range", R"({"inners":[{"label":"a","count":4294967296}]})",
         JsonCodingError::Kind::dataCorrupted, "inners[0].count"},
        {"null element", R"({"inners":[null]})", JsonCodingError::Kind::valueNotFound, "inners[0]"},
        {"element not an object", R"({"inners":[3]})", JsonCodingError::Kind::typeMismatch, "inners[0]"},
        {"bad address", R"({"link":"http://[::1"})", JsonCodingError::Kind::dataCorrupted, "link"},
        {"map value wrong", R"({"weights":{"k":true}})", JsonCodingError::Kind::typeMismatch, "weights.k"},
    };
    ASSERT_TRUE(decodeJsonValue<Sample>(object(good)).has_value());
    for (const Case& c : cases) {
        QJsonObject input = object(good);
        const QJsonObject patch = object(c.json);
        for (auto it = patch.begin(); it != patch.end(); ++it)
            input.insert(it.key(), it.value());
        if (QByteArray(c.name) == "missing key")
            input.remove("id");
        const auto decoded = decodeJsonValue<Sample>(input);
        ASSERT_FALSE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.name << ": " << decoded.error().description().toStdString();
        EXPECT_EQ(decoded.error().codingPath, QString::fromLatin1(c.path)) << c.name;
    }
}

TEST(JsonCoding, OptionalMembersAcceptAbsenceAndNullButNotWrongValues)
{
    EXPECT_EQ(decodeJsonValue<Inner>(object(R"({"label":"a"})"))->count, std::nullopt);
    EXPECT_EQ(decodeJsonValue<Inner>(object(R"({"label":"a","count":null})"))->count, std::nullopt);
    EXPECT_EQ(decodeJsonValue<Inner>(object(R"({"label":"a","count":7,"other":1})"))->count, 7);
    EXPECT_FALSE(decodeJsonValue<Inner>(object(R"({"label":"a","count":false})")).has_value());
    EXPECT_FALSE(decodeJsonValue<Inner>(QJsonValue(QStringLiteral("a"))).has_value());
}

TEST(JsonCoding, AttemptIgnoresAnyFailureOfItsOneKey)
{
    struct Lenient {
        Flavour flavour = Flavour::plain;
        QString label;
        void encode(JsonObjectEncoder&) const {}
        static Lenient decode(JsonObjectDecoder& d)
        {
            return {d.attempt<Flavour>("flavour").value_or(Flavour::plain), d.decode<QString>("label")};
        }
    };
    for (const char* json : {R"({"label":"x"})", R"({"flavour":3,"label":"x"})", R"({"flavour":"hot","label":"x"})",
                             R"({"flavour":null,"label":"x"})"}) {
        const auto decoded = decodeJsonValue<Lenient>(object(json));
        ASSERT_TRUE(decoded.has_value()) << json;
        EXPECT_EQ(decoded->flavour, Flavour::plain);
        EXPECT_EQ(decoded->label, "x");
    }
    EXPECT_EQ(decodeJsonValue<Lenient>(object(R"({"flavour":"extraHot","label":"x"})"))->flavour, Flavour::extraHot);
}

TEST(RawEnum, ConvertsExactRawTextsOnly)
{
    EXPECT_EQ(toRaw(Flavour::extraHot), "extraHot");
    EXPECT_EQ(fromRaw<Flavour>(u"extraHot"), Flavour::extraHot);
    EXPECT_EQ(fromRaw<Flavour>(u"ExtraHot"), std::nullopt);
    EXPECT_EQ(fromRaw<Flavour>(u""), std::nullopt);
    constexpr auto cases = allCases<Flavour>();
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0], Flavour::plain);
    EXPECT_EQ(qHash(Flavour::plain, 7), qHash(QStringLiteral("plain"), 7));
}

// Base64 text decodes as Qt's own decoder decodes it, refusals included: bytes of every length
// encoded, then with a character changed, padding added or taken away, and other characters.
TEST(JsonCoding, Base64DecodesAsQtsDecoder)
{
    std::mt19937 random(5);
    QStringList texts{QString(), QStringLiteral("="), QStringLiteral("===="), QStringLiteral("QQ=A"), QStringLiteral("Q==="),
                      QStringLiteral("QR=="), QStringLiteral("QUI="), QStringLiteral("QUJD"), QStringLiteral("QQ"), QStringLiteral("QUJ"),
                      QStringLiteral("QU I="), QStringLiteral("QUJD\n"), QString::fromUtf8("QUJé"), QStringLiteral("-_-_")};
    const QString noise = QStringLiteral("=A/+-_ .\n*");
    for (int length = 0; length < 40; ++length) {
        for (int round = 0; round < 6; ++round) {
            QByteArray bytes(length, Qt::Uninitialized);
            for (char& byte : bytes)
                byte = char(random() % 256);
            const QString encoded = QString::fromLatin1(bytes.toBase64());
            texts << encoded << encoded + QLatin1Char('=') << encoded.chopped(qMin<qsizetype>(1, encoded.size()));
            if (!encoded.isEmpty()) {
                QString changed = encoded;
                changed[qsizetype(random() % quint32(changed.size()))] = noise[qsizetype(random() % quint32(noise.size()))];
                texts << changed;
            }
        }
    }
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto expected = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const auto decoded = decodeJsonValue<QByteArray>(QJsonValue(text));
        ASSERT_EQ(decoded.has_value(), bool(expected));
        if (expected) {
            EXPECT_EQ(*decoded, *expected);
        }
    }
}
