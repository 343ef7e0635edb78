#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(ApplicationSearchAliasCodec, DecodesOnlyAnObjectOfTexts)
{
    const ApplicationSearchAliases expected{{QStringLiteral("bundle:org.mozilla.firefox"), QStringLiteral("ff web")},
                                            {QStringLiteral("path:/opt/微信.desktop"), QStringLiteral("wx")}};
    EXPECT_EQ(ApplicationSearchAliasCodec::decode(
                  QStringLiteral(R"({"bundle:org.mozilla.firefox":"ff web","path:/opt/微信.desktop":"wx"})")),
              expected);
    const QString unreadable[] = {
        QString(),
        QStringLiteral("not json"),
        QStringLiteral(R"(["a","b"])"),
        QStringLiteral(R"({"a":"x","b":2})"),
        QStringLiteral(R"({"a":{"b":"c"}})"),
        QStringLiteral(R"({"a":"x")"),
        QStringLiteral("\"text\""),
    };
    for (const QString& text : unreadable)
        EXPECT_TRUE(ApplicationSearchAliasCodec::decode(text).isEmpty()) << text.toStdString();
}

TEST(ApplicationSearchAliasCodec, RefusesTextsBeyondItsBounds)
{
    QString huge = QStringLiteral(R"({"a":")");
    huge += QString(ApplicationSearchAliasCodec::kMaximumTextBytes, QLatin1Char('x'));
    huge += QStringLiteral("\"}");
    EXPECT_TRUE(ApplicationSearchAliasCodec::decode(huge).isEmpty());

    ApplicationSearchAliases many;
    for (int i = 0; i <= ApplicationSearchAliasCodec::kMaximumAliases; ++i)
        many.insert(QString::number(i), QStringLiteral("x"));
    EXPECT_TRUE(ApplicationSearchAliasCodec::decode(ApplicationSearchAliasCodec::encode(many)).isEmpty());
    // Saving never grows the map past the bound, so what is saved stays readable.
    many.remove(QStringLiteral("0"));
    const ApplicationSearchAliases full = ApplicationSearchAliasCodec::withSavedAlias(many, QStringLiteral("new"), QStringLiteral("y"));
    EXPECT_FALSE(full.contains(QStringLiteral("new")));
    EXPECT_EQ(ApplicationSearchAliasCodec::decode(ApplicationSearchAliasCodec::encode(full)).size(),
              ApplicationSearchAliasCodec::kMaximumAliases);
    EXPECT_EQ(ApplicationSearchAliasCodec::withSavedAlias(many, QStringLiteral("1"), QStringLiteral("z")).value(QStringLiteral("1")),
              QStringLiteral("z"));
}

TEST(ApplicationSearchAliasCodec, SavedTextsAreSplitAtWhiteSpaceAndJoinedWithSingleSpaces)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  wx\tfriends \n chat  "), QStringLiteral("wx friends chat")},
        {QStringLiteral("one"), QStringLiteral("one")},
        {QStringLiteral("全角\u3000空格"), QStringLiteral("全角 空格")},
        {QStringLiteral(" \n\t "), QString()},
        {QString(), QString()},
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(ApplicationSearchAliasCodec::savedAliasText(typed), saved) << typed.toStdString();

    ApplicationSearchAliases aliases{{QStringLiteral("a"), QStringLiteral("old")}};
    aliases = ApplicationSearchAliasCodec::withSavedAlias(aliases, QStringLiteral("b"), QStringLiteral(" new  one "));
    EXPECT_EQ(aliases.value(QStringLiteral("b")), QStringLiteral("new one"));
    aliases = ApplicationSearchAliasCodec::withSavedAlias(aliases, QStringLiteral("a"), QStringLiteral("   "));
    EXPECT_FALSE(aliases.contains(QStringLiteral("a")));
    EXPECT_EQ(ApplicationSearchAliasCodec::decode(ApplicationSearchAliasCodec::encode(aliases)), aliases);
    EXPECT_EQ(ApplicationSearchAliasCodec::encode({}), QStringLiteral("{}"));
}
