#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <gtest/gtest.h>

#include <QSet>

using namespace quaymark;
using namespace quaymark::ApplicationSearchText;

TEST(ApplicationSearchText, SplitsTokensAtCaseDigitAndScriptChanges)
{
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("iPhone Backup"), {QStringLiteral("i"), QStringLiteral("phone"), QStringLiteral("backup")}},
        {QStringLiteral("XCode"), {QStringLiteral("xcode")}},
        {QStringLiteral("Photoshop2024"), {QStringLiteral("photoshop"), QStringLiteral("2024")}},
        {QStringLiteral("微信Pro"), {QStringLiteral("微"), QStringLiteral("信"), QStringLiteral("pro")}},
        {QStringLiteral("VLC3"), {QStringLiteral("vlc"), QStringLiteral("3")}},
        {QStringLiteral("2048Game"), {QStringLiteral("2048"), QStringLiteral("game")}},
        {QStringLiteral("Crème-Brûlée"), {QStringLiteral("creme"), QStringLiteral("brulee")}},
        {QStringLiteral("Cre\u0300me"), {QStringLiteral("creme")}},
        {QStringLiteral("  ...  "), {}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(ApplicationSearchText::tokens(text), tokens) << text.toStdString();
}

TEST(ApplicationSearchText, InitialsSubsequencesAndPlainLetters)
{
    EXPECT_EQ(initials({QStringLiteral("visual"), QStringLiteral("studio"), QStringLiteral("code")}), QStringLiteral("vsc"));
    EXPECT_EQ(initials({QStringLiteral("微"), QStringLiteral("信"), QStringLiteral("pro")}), QStringLiteral("微信p"));
    EXPECT_TRUE(isSubsequence(QStringLiteral("vc"), QStringLiteral("vsc")));
    EXPECT_TRUE(isSubsequence(QString(), QStringLiteral("vsc")));
    EXPECT_FALSE(isSubsequence(QStringLiteral("cv"), QStringLiteral("vsc")));
    EXPECT_TRUE(isPlainLatin(QStringLiteral("firefox")));
    EXPECT_FALSE(isPlainLatin(QStringLiteral("fire fox")));
    EXPECT_FALSE(isPlainLatin(QStringLiteral("vs2")));
    EXPECT_FALSE(isPlainLatin(QStringLiteral("ölfeld")));
    EXPECT_FALSE(isPlainLatin(QStringLiteral("Firefox")));
    EXPECT_TRUE(containsChinese(QStringLiteral("WeChat 微信")));
    EXPECT_TRUE(containsChinese(QString::fromUcs4(U"\U00020001")));
    EXPECT_FALSE(containsChinese(QStringLiteral("ウェブ")));
    EXPECT_EQ(characterCount(QStringLiteral("e\u0301a")), 2);
}

TEST(ApplicationSearchText, PinyinInitialCandidatesCombineEveryReadingUpToTheCap)
{
    EXPECT_EQ(pinyinInitialCandidates(QStringLiteral("长乐")),
              (QStringList{QStringLiteral("cl"), QStringLiteral("cy"), QStringLiteral("zl"), QStringLiteral("zy")}));
    EXPECT_EQ(pinyinInitialCandidates(QStringLiteral("微信Pro")), QStringList{QStringLiteral("wx")});
    EXPECT_TRUE(pinyinInitialCandidates(QStringLiteral("Firefox")).isEmpty());
    EXPECT_EQ(commonPolyphonicInitials().size(), 15);
    // Six characters of two readings each would make 64.
    const QStringList capped = pinyinInitialCandidates(QStringLiteral("长乐行重藏朝传调降"));
    EXPECT_EQ(capped.size(), kMaximumPinyinInitialCandidates);
    EXPECT_EQ(QSet<QString>(capped.cbegin(), capped.cend()).size(), capped.size());
    for (const QString& candidate : capped)
        EXPECT_EQ(candidate.size(), 9);
}
