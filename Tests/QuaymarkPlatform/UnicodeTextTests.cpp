#include "Foundation/UnicodeText.hpp"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <QThread>

#include <algorithm>

using namespace quaymark;

namespace {

// Sets the default locale for one test and puts the previous one back.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

TEST(UnicodeText, FoldsCaseAndDiacriticsAndLowerCases)
{
    const DefaultLocale locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Crème BRÛLÉE"), QStringLiteral("creme brulee")},
        {QStringLiteral("Straße"), QStringLiteral("strasse")},
        {QStringLiteral("e\u0301clair"), QStringLiteral("eclair")},
        {QStringLiteral("Visual Studio Code"), QStringLiteral("visual studio code")},
        {QStringLiteral("微信 Pro"), QStringLiteral("微信 pro")},
        {QStringLiteral("ÅNGSTRÖM"), QStringLiteral("angstrom")},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(UnicodeText::foldedLowercase(text), folded) << text.toStdString();
}

TEST(UnicodeText, FoldsCaseByTheRulesOfTheDefaultLocale)
{
    const DefaultLocale locale{QLocale(QLocale::Turkish, QLocale::Turkey)};
    EXPECT_EQ(UnicodeText::foldedLowercase(QStringLiteral("ISTANBUL")), QStringLiteral("ıstanbul"));
}

TEST(UnicodeText, TransliteratesMandarinToPlainLatin)
{
    const std::optional<QString> latin = UnicodeText::mandarinToLatin(QStringLiteral("微信"));
    ASSERT_TRUE(latin);
    EXPECT_EQ(*latin, QStringLiteral("wei xin"));
    EXPECT_EQ(UnicodeText::mandarinToLatin(QStringLiteral("Firefox")), QStringLiteral("Firefox"));
    EXPECT_EQ(UnicodeText::mandarinToLatin(QStringLiteral("网易云音乐 Pro")).value_or(QString()).split(QLatin1Char(' ')).size(), 6);
}

TEST(UnicodeText, TransformsOnEveryThread)
{
    std::optional<QString> latin;
    QThread* thread = QThread::create([&] { latin = UnicodeText::mandarinToLatin(QStringLiteral("音乐")); });
    thread->start();
    ASSERT_TRUE(thread->wait(60000));
    delete thread;
    EXPECT_EQ(latin, UnicodeText::mandarinToLatin(QStringLiteral("音乐")));
}

TEST(NameCollation, OrdersNamesLikeTheFileManager)
{
    const DefaultLocale locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    QStringList names{QStringLiteral("App 10"), QStringLiteral("app 2"), QStringLiteral("Zeta"), QStringLiteral("Éclair"),
                      QStringLiteral("App 1")};
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NameCollation::compare(a, b) < 0; });
    const QStringList expected{QStringLiteral("App 1"), QStringLiteral("app 2"), QStringLiteral("App 10"),
                               QStringLiteral("Éclair"), QStringLiteral("Zeta")};
    EXPECT_EQ(names, expected);

    QStringList byKey = names;
    std::reverse(byKey.begin(), byKey.end());
    std::sort(byKey.begin(), byKey.end(),
              [](const QString& a, const QString& b) { return NameCollation::sortKey(a) < NameCollation::sortKey(b); });
    EXPECT_EQ(byKey, expected);
    // Case does not count, accents do.
    EXPECT_EQ(NameCollation::compare(QStringLiteral("Safari"), QStringLiteral("safari")), 0);
    EXPECT_EQ(NameCollation::sortKey(QStringLiteral("Safari")), NameCollation::sortKey(QStringLiteral("SAFARI")));
    EXPECT_NE(NameCollation::compare(QStringLiteral("resume"), QStringLiteral("résumé")), 0);
}

TEST(NameCollation, KeysAppendedToOneBufferAreTheKeysOneByOne)
{
    const DefaultLocale locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    // Each key starts where the one before ended: empty, long and surrogate-pair names among them.
    const QString names[] = {QStringLiteral("App 10"), QString(), QStringLiteral("Éclair"), QString::fromUtf8("微信"),
                             QStringLiteral("x").repeated(200) + QStringLiteral("é1").repeated(200), QString::fromUtf8("𠀀龘é").repeated(100)};
    std::string keys;
    for (const QString& name : names) {
        const size_t at = keys.size();
        const size_t length = NameCollation::appendSortKey(name, keys);
        const QByteArray alone = NameCollation::sortKey(name);
        ASSERT_EQ(keys.size(), at + length);
        EXPECT_EQ(QByteArray(keys.data() + at, qsizetype(length)), alone) << name.toStdString();
    }
}
