// The desktop's words: the Mac's on the demo desktop, this computer's and its file manager's on
// the user's own, the name put into the format and never into an argument's text; on the user's
// own desktop the permission details, the settings tiles and the texts of the drawers, windows and
// alerts name nothing of the Mac.
#include "Localization/QuaymarkDesktopWords.hpp"

#include "App/SystemMotion/SystemMotionWiring.hpp"
#include "Freedesktop/Settings/DesktopToolSettingsPanes.hpp"
#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Services/Browsers/BrowserDefaultAppService.hpp"
#include "Services/Finder/FinderDrawerDefaultAppService.hpp"
#include "Services/Finder/FinderDrawerMetadataRows.hpp"
#include "Services/Permissions/PermissionDetails.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Support/Settings/SettingsCategory.hpp"
#include "Support/Widgets/ServiceTermsView.hpp"
#include "Views/DockTiles/Menus/AppContextMenuActions.hpp"
#include "Views/Finder/Columns/FinderDrawerHeaderTools.hpp"
#include "Views/Finder/FinderDrawerConfirmations.hpp"
#include "Views/Settings/Credits/CreditsPage.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"
#include "Views/SystemMotion/SystemMotionEffectsSettingsView.hpp"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

using namespace quaymark;

namespace {

class QuaymarkDesktopWordsTest : public ::testing::Test {
protected:
    void TearDown() override { QuaymarkDesktopWords::setOwnDesktop(false); }
};

TEST_F(QuaymarkDesktopWordsTest, EachDesktopGetsItsOwnWording)
{
    const QString key = QStringLiteral("test.words.trashOpen");
    const struct {
        bool own;
        QString fileManager;
        QString expected;
    } cases[] = {
        {false, QString(), QStringLiteral("Finder did not open Trash.")},
        {true, QStringLiteral("Files"), QStringLiteral("Files did not open the Trash.")},
        {true, QString(), QStringLiteral("the file manager did not open the Trash.")},
    };
    for (const auto& c : cases) {
        QuaymarkDesktopWords::setOwnDesktop(c.own, c.fileManager);
        EXPECT_EQ(QuaymarkDesktopWords::text(key, QStringLiteral("Finder did not open Trash."),
                                             QStringLiteral("{fileManager} did not open the Trash.")),
                  c.expected);
        EXPECT_EQ(QuaymarkDesktopWords::isOwnDesktop(), c.own);
    }
    QuaymarkDesktopWords::setOwnDesktop(false, QStringLiteral("Files"));
    EXPECT_EQ(QuaymarkDesktopWords::fileManagerName(), QStringLiteral("Finder")) << "the demo desktop's is always Finder";
}

TEST_F(QuaymarkDesktopWordsTest, FormatsFillTheNameIntoTheFormatOnly)
{
    QuaymarkDesktopWords::setOwnDesktop(true, QStringLiteral("Dolphin"));
    EXPECT_EQ(QuaymarkDesktopWords::format(QStringLiteral("test.words.missing"), QStringLiteral("Not on this Mac: %@"),
                                           QStringLiteral("Not in {fileManager} on this computer: %@"), QStringLiteral("{fileManager}")),
              QStringLiteral("Not in Dolphin on this computer: {fileManager}"));
    QuaymarkDesktopWords::setOwnDesktop(false);
    EXPECT_EQ(QuaymarkDesktopWords::format(QStringLiteral("test.words.missing"), QStringLiteral("Not on this Mac: %@"),
                                           QStringLiteral("Not in {fileManager} on this computer: %@"), QStringLiteral("x")),
              QStringLiteral("Not on this Mac: x"));
}

} // namespace

namespace own_desktop_mac_words_test {

// The words that name the Mac, its programs, its settings panes and its hardware where Linux has
// its own.
const QRegularExpression& macWords()
{
    static const QRegularExpression words(
        QStringLiteral(R"re(\b(?:Mac|macOS|Finder|App Store|System Settings|System Events|Trackpad|Dynamic Island|Launchpad|Apple|Night Shift|Spotlight|Mission Control|Quick Look|Desktop & Dock|Login Items & Extensions|Full Disk Access|Screen & System Audio Recording)\b)re"));
    return words;
}

class OwnDesktopMacWords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As at start-up: the desktop's words first, then the catalogue's environment.
        QuaymarkDesktopWords::setOwnDesktop(true, QStringLiteral("Files"));
        SettingsDrawerCatalog::installEnvironment(SettingsDrawerCatalog::machineEnvironment());
    }
    void TearDown() override
    {
        QuaymarkDesktopWords::setOwnDesktop(false);
        SettingsDrawerCatalog::installEnvironment(SettingsDrawerCatalog::machineEnvironment());
    }
    static void expectNoMacWords(const QString& where, const QString& text)
    {
        const QRegularExpressionMatch found = macWords().match(text);
        EXPECT_FALSE(found.hasMatch()) << qPrintable(where) << ": \"" << qPrintable(text) << "\" names " << qPrintable(found.captured());
    }
};

TEST_F(OwnDesktopMacWords, PermissionDetailsSpeakOfThisComputerAndLinkNoVendorHelp)
{
    for (const PermissionDetails* details : PermissionDetails::all()) {
        const QString name = details->title;
        const struct {
            const char* field;
            QString text;
        } fields[] = {{"title", details->title},          {"summary", details->summary},   {"definition", details->definition},
                      {"features", details->features},    {"timing", details->timing},     {"data", details->dataUsage},
                      {"boundary", details->boundary},    {"denied", details->deniedImpact},
                      {"source", PermissionOfficialSources::title(details->officialSource)}};
        for (const auto& field : fields)
            expectNoMacWords(name + u' ' + QLatin1String(field.field), field.text);
        EXPECT_FALSE(details->officialHelpURL.contains(QStringLiteral("apple.com"))) << qPrintable(name) << " " << qPrintable(details->officialHelpURL);
        // The program's privacy page installed with it: a page that opens, never an invented host.
        const QUrl page(details->officialHelpURL);
        EXPECT_TRUE(page.isLocalFile() && QFileInfo(page.toLocalFile()).isFile()) << qPrintable(name) << " " << qPrintable(details->officialHelpURL);
    }
    // The demo desktop keeps the Mac's own words.
    QuaymarkDesktopWords::setOwnDesktop(false);
    EXPECT_TRUE(PermissionDetails::automation().definition.startsWith(QStringLiteral("macOS Automation permission")));
}

TEST_F(OwnDesktopMacWords, TheSettingsTilesADesktopCanOfferHaveItsWords)
{
    const struct {
        const char* id;
        const char* title;
    } cases[] = {
        {"desktop-dock", "Desktop & Panel"},
        {"login-items", "Startup Applications"},
        {"full-disk-access-permission", "File Access"},
        {"screen-recording-permission", "Screen Recording"},
        {"trackpad", "Touchpad"},
        {"about", "About This Computer"},
        {"spotlight", "Search"},
    };
    for (const auto& c : cases) {
        const std::optional<SettingsDrawerItem> item = SettingsDrawerCatalog::item(QLatin1String(c.id));
        ASSERT_TRUE(item.has_value()) << c.id;
        EXPECT_EQ(item->title, QLatin1String(c.title)) << c.id;
    }
    // Every tile a desktop's settings programs can open, and every action tile.
    const QStringList served = platform::DesktopToolSettingsPanes::knownSettingsIDs();
    for (const SettingsDrawerItem& item : SettingsDrawerCatalog::items())
        if (item.action || (item.settingsID && served.contains(SettingsDrawerCatalog::baseSettingsID(*item.settingsID))))
            expectNoMacWords(item.id, item.title);
}

TEST_F(OwnDesktopMacWords, TheCreditsNameNoVendorsSystem)
{
    for (const CreditsReference& reference : CreditsPage::references()) {
        expectNoMacWords(QStringLiteral("credits title"), reference.title);
        expectNoMacWords(QStringLiteral("credits description"), reference.description);
        EXPECT_NE(reference.icon, QStringLiteral("apple.logo"));
    }
    QuaymarkDesktopWords::setOwnDesktop(false);
    EXPECT_EQ(CreditsPage::references().front().title, QStringLiteral("macOS Dock, Finder, and Launchpad"));
}

QStringList metadataTitles(const QStringList& tagNames)
{
    QStringList titles;
    for (const FinderDrawerMetadataSection& section :
         FinderDrawerMetadataRows::sections(QStringLiteral("Plain Text"), 12, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            tagNames, std::nullopt, {}, QUrl::fromLocalFile(QStringLiteral("/home/user/notes.txt"))))
        for (const FinderDrawerMetadataRow& row : section.rows)
            titles << row.title;
    return titles;
}

QStringList motionOptionTexts()
{
    QStringList texts;
    for (const SystemMotionEffectOption& option : SystemMotionDefaultSettings::options())
        texts << option.title << option.detail;
    return texts;
}

QStringList settingsPaneTitles()
{
    QStringList titles;
    for (const SystemSettingsQuickMenu::SettingsItem& item : SystemSettingsQuickMenu::items())
        titles << item.title;
    return titles;
}

QStringList termsTexts()
{
    QStringList texts;
    for (const ServiceTermsSection& section : ServiceTermsContent::sections())
        texts << section.title << section.body;
    return texts;
}

TEST_F(OwnDesktopMacWords, TheTextsOfTheDrawersWindowsAndAlertsHaveItsWords)
{
    using Texts = std::function<QStringList()>;
    using DefaultApp = FinderDrawerDefaultAppError::Kind;
    using Browser = BrowserDefaultAppError::Kind;
    const auto one = [](std::function<QString()> text) -> Texts { return [text] { return QStringList{text()}; }; };
    const auto browser = [&](Browser kind) { return one([kind] { return BrowserDefaultAppError{kind, QStringLiteral("Firefox")}.description(); }); };
    const struct {
        const char* where;
        Texts texts;
        bool demoNamesTheMac; // the demo desktop's wording speaks of the Mac
    } cases[] = {
        {"settings drawer search button", one(&SettingsDrawerView::systemSearchTitle), true},
        {"settings drawer search tip", one([] { return SettingsDrawerView::systemSearchHelp(QStringLiteral("wifi")); }), true},
        {"folder actions sidebar item", one(&FinderDrawerHeaderTools::showSidebarTitle), true},
        {"folder reset confirmation", one([] { return FinderDrawerConfirmation::reset({}).message; }), true},
        {"motion notice", one(&SystemMotionEffectsSettingsView::noticeText), true},
        {"motion options", motionOptionTexts, true},
        {"motion option unavailable", one(&SystemMotionWiring::onlyDesktopMotionReason), false},
        {"terms of service", termsTexts, true},
        {"default app not confirmed", one([] {
             return FinderDrawerDefaultAppError{DefaultApp::verificationFailed, {}, QStringLiteral("Plain Text"), QStringLiteral("txt"),
                                                QStringLiteral("Text Editor")}
                 .description();
         }), true},
        {"default browser http", browser(Browser::httpSetFailed), true},
        {"default browser https", browser(Browser::httpsSetFailed), true},
        {"default browser not confirmed", browser(Browser::verificationFailed), true},
        {"inspector tags row", [] { return metadataTitles({QStringLiteral("Red")}); }, true},
        {"settings program's panes in its tile's menu", settingsPaneTitles, true},
        {"permissions page subtitle", one([] { return settingsCategorySubtitle(SettingsCategory::permissions).value_or(QString()); }), true},
    };
    for (const auto& c : cases) {
        QuaymarkDesktopWords::setOwnDesktop(true, QStringLiteral("Files"));
        const QStringList own = c.texts();
        ASSERT_FALSE(own.isEmpty()) << c.where;
        for (const QString& text : own) {
            EXPECT_FALSE(text.isEmpty()) << c.where;
            expectNoMacWords(QLatin1String(c.where), text);
        }
        if (!c.demoNamesTheMac)
            continue;
        // The demo desktop keeps the Mac's own words.
        QuaymarkDesktopWords::setOwnDesktop(false);
        EXPECT_TRUE(macWords().match(c.texts().join(u'\n')).hasMatch()) << c.where;
    }
}

} // namespace own_desktop_mac_words_test
