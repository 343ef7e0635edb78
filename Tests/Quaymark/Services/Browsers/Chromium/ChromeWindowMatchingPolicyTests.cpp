#include "Services/Browsers/Chromium/ChromeWindowMatchingPolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(ChromeWindowMatchingPolicy, CleanTitleRemovesInvisibleFormatCharactersThenTrims)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  Docs \n"), QStringLiteral("Docs")},
        {QString::fromUtf16(u"\u200BIn\u200Fbox\u202A\u2060\u2066\uFEFF"), QStringLiteral("Inbox")},
        {QString::fromUtf16(u"\u200B \u2069\t"), QString()},
        {QString::fromUtf16(u"A\u2065B"), QString::fromUtf16(u"A\u2065B")}, // outside the ranges: kept
        {QString::fromUtf16(u"\u200Aspaced"), QStringLiteral("spaced")},   // a hair space is white space
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ChromeWindowMatchingPolicy::cleanTitle(input), expected) << input.toStdString();
}

TEST(ChromeWindowMatchingPolicy, PairsByMemoryThenTitleThenFrame)
{
    const QRectF left(0, 0, 800, 600);
    const QRectF right(900, 0, 800, 600);
    const QList<ChromeWindowMatchCandidate> candidates = {
        {"10", 1, left, QStringLiteral("Docs")},
        {"20", 2, right, QStringLiteral("Mail")},
        {"30", 3, QRectF(0, 700, 500, 400), QStringLiteral("News")},
        {"40", 4, QRectF(600, 700, 500, 400), QStringLiteral("Docs")},
    };
    struct Case {
        const char* name;
        QList<ChromeWindowMatchWindow> windows;
        QHash<quint32, QString> known;
        QHash<quint32, QString> expected;
    };
    const Case cases[] = {
        {"title with the browser's suffix",
         {{1, right, QStringLiteral("Mail - Google Chrome")}},
         {},
         {{1, "20"}}},
        {"a title that only begins like another word does not pair",
         {{1, QRectF(5000, 0, 10, 10), QStringLiteral("Mailbox")}},
         {},
         {}},
        {"two windows titled alike: the frame decides",
         {{1, QRectF(600, 700, 500, 400), QStringLiteral("Docs")}, {2, left, QStringLiteral("Docs")}},
         {},
         {{1, "40"}, {2, "10"}}},
        {"remembered pair wins over a title that fits another window",
         {{7, left, QStringLiteral("Mail")}},
         {{7, "10"}},
         {{7, "10"}}},
        {"a remembered id the browser no longer reports is ignored",
         {{7, QRectF(0, 700, 500, 400), std::nullopt}},
         {{7, "99"}},
         {{7, "30"}}},
        {"frame alone, without a title",
         {{3, right, std::nullopt}},
         {},
         {{3, "20"}}},
        {"each browser window pairs once",
         {{1, right, QStringLiteral("Mail")}, {2, right, QStringLiteral("Mail")}},
         {},
         {{1, "20"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChromeWindowMatchingPolicy::match(candidates, c.windows, c.known), c.expected) << c.name;
}

TEST(ChromeWindowMatchingPolicy, CleanTitleAlsoDropsControlAndFormatCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {QString::fromUtf16(u"Do\u0007cs"), QStringLiteral("Docs")},
        {QString::fromUtf16(u"soft\u00ADhyphen"), QStringLiteral("softhyphen")},
        {QString::fromUtf16(u"\u200BInbox\u202C "), QStringLiteral("Inbox")},
        {QString::fromUtf16(u"Line\nbreak"), QStringLiteral("Linebreak")},
        // Beyond 16 bits: a pair stays whole, a tag character goes, a lone half reads as U+FFFD.
        {QString::fromUtf16(u"Mail \U0001F4E7 box"), QString::fromUtf16(u"Mail \U0001F4E7 box")},
        {QString::fromUtf16(u"Flag\U000E0067\U000E0062 x"), QStringLiteral("Flag x")},
        {QString(QChar(0xD83D)) + QStringLiteral("end"), QString::fromUtf16(u"\uFFFDend")},
        {QStringLiteral("end") + QChar(0xDC00) + QChar(0x0007), QString::fromUtf16(u"end\uFFFD")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ChromeWindowMatchingPolicy::cleanTitle(input), expected) << input.toStdString();
}

TEST(ChromeWindowMatchingPolicy, TitlesMatchWhenOneIsAWholePrefixOfTheOther)
{
    struct Case {
        QString candidate;
        QString window;
        bool matches;
    };
    const Case cases[] = {
        {"Docs", "Docs", true},
        {"Docs", QString::fromUtf16(u"Docs \u2014 Google Chrome"), true},
        {QString::fromUtf16(u"Docs \u2014 Google Chrome"), "Docs", true},
        {"Docs", "Docs (2)", true},
        {"Mail", "Mailbox", false},
        {"Mailbox", "Mail", false},
        {"Page 1", "Page 12", false},
        {QString::fromUtf16(u"\u200BDocs\u202C "), "Docs - Google Chrome", true},
        {QString::fromUtf16(u"Cafe\u0301"), QString::fromUtf16(u"Caf\u00E9 - Menu"), true}, // canonically equal
        {"", "Docs", false},
        {"Docs", "", false},
        {QString::fromUtf16(u"\u200B\u2060"), QString::fromUtf16(u"\u200B\u2060"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChromeWindowMatchingPolicy::titlesMatch(c.candidate, c.window), c.matches)
            << c.candidate.toStdString() << " / " << c.window.toStdString();
}
