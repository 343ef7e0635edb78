#include "Services/Browsers/Generic/GenericBrowserWindowPrivacyPolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(PrivateWindowTitles, WholeWordsAtTheRightEnd)
{
    struct Case {
        std::optional<QString> bundle;
        QString title;
        bool allowsUnknown;
        bool isPrivate;
    };
    const std::vector<Case> cases{
        {QString("com.brave.Browser"), "News - Private", false, true},
        {QString("com.brave.Browser"), "Deprivate", false, false},
        {QString("com.brave.Browser"), "Notes (InPrivate)", false, true},
        {QString("com.apple.Safari"), "Private Browsing - Start Page", false, true},
        {QString("com.apple.Safari"), "Start Page - Private Browsing", false, true},
        {QString("com.operasoftware.Opera"), "Private mode: Speed Dial", false, true},
        {QString("org.mozilla.firefox"), "Incognito notes about cats", false, false},
        {QString("org.mozilla.firefox"), "  [INCOGNITO]  ", false, true},
        {QString("org.mozilla.firefox"), QString::fromUtf8("\u65b0\u6807\u7b7e\u9875 - \u65e0\u75d5\u6d4f\u89c8"), false, true},
        {QString("com.example.unknown"), "Tab - Incognito", false, false},
        {QString("com.example.unknown"), "Tab - Incognito", true, true},
        {std::nullopt, "Tab - Incognito", false, false},
        {std::nullopt, "Tab - Incognito", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GenericBrowserWindowPrivacyPolicy::isPrivate(c.bundle, c.title, c.allowsUnknown), c.isPrivate)
            << c.title.toStdString();
}

TEST(PrivateWindowTitles, DiaWindowsAreJudgedByTheGeneralWordsAtTheEnd)
{
    const std::optional<QString> dia = QStringLiteral("company.thebrowser.dia");
    const std::pair<QString, bool> cases[] = {
        {QString::fromUtf16(u"Gifts \u2014 Private Window"), true},
        {"Private Window", true},
        {"Private window notes", false},     // in the middle, words after it
        {"Reading about incognito mode", false},
        {"Plans (Incognito)", true},
        {"Notes - Private", false},          // the end-only word belongs to another browser
        {"Private Browsing - Start Page", false}, // the start-only words too
        {QString::fromUtf16(u"\u65b0\u6807\u7b7e\u9875 \u2014 \u9690\u79c1\u7a97\u53e3"), true},
    };
    for (const auto& [title, isPrivate] : cases)
        EXPECT_EQ(GenericBrowserWindowPrivacyPolicy::isPrivate(dia, title, true), isPrivate) << title.toStdString();
}

} // namespace
