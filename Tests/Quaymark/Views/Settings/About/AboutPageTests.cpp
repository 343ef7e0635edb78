// The About page: the version line and the official-build rule read from the build's values, the
// update button following the service's state (and the network switch keeping the check from the
// framework), the help link to the installed help page (left out with nothing behind it), and the
// terms sheet shown from the view's flag.
#include "Views/Settings/About/AboutPage.hpp"

#include "Localization/DesktopSessionWords.hpp"

#include "Platform/System/OfflineSoftwareUpdateFramework.hpp"
#include "Quaymark/Views/Settings/SettingsViewHarness.hpp"
#include "Services/QuaymarkUpdateService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/Widgets/ServiceTermsView.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace quaymark;
using namespace quaymark::settings_view_test;

namespace about_page_test {

TEST(AboutBundleInfo, TheVersionLineAndTheChannelRules)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> channel;
        QString line;
        bool official;
    };
    const Case cases[] = {
        {QStringLiteral("2.3.1"), QStringLiteral("local"), "Version 2.3.1 (Local)", false},
        {QStringLiteral("2.3.1"), QStringLiteral("official"), "Version 2.3.1", true},
        {QStringLiteral("2.3.1"), std::nullopt, "Version 2.3.1", false},
        {QStringLiteral("2.3.1"), QStringLiteral("Official"), "Version 2.3.1", false}, // letter case counts
        {QStringLiteral("2.3.1"), QStringLiteral("Local"), "Version 2.3.1", false},
        {std::nullopt, QStringLiteral("official"), "Version 0.1.0", true},
        {QString(), std::nullopt, "Version 0.1.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString() + " / " + c.channel.value_or("none").toStdString());
        const AboutBundleInfo info{c.version, c.channel};
        EXPECT_EQ(info.appVersionText(), c.line);
        EXPECT_EQ(info.isOfficialDistribution(), c.official);
    }
}

// Counts what the framework is asked for.
struct CountingFramework final : platform::SoftwareUpdateFramework {
    std::unique_ptr<platform::SoftwareUpdater> makeUpdater(platform::SoftwareUpdaterUserDriver& driver,
                                                           platform::SoftwareUpdaterDelegate& delegate) override
    {
        ++made;
        return offline.makeUpdater(driver, delegate);
    }
    platform::OfflineSoftwareUpdateFramework offline;
    int made = 0;
};

class AboutPageTest : public ::testing::Test {
protected:
    std::unique_ptr<AboutPage> makePage(bool official, std::optional<QUrl> help = std::nullopt)
    {
        service = std::make_unique<QuaymarkUpdateService>(
            official, [this] { return networkAllowed; }, framework, harness.scheduler,
            [this](const QuaymarkUpdateAlert& alert, std::function<void()> closed) {
                alerts.append(alert.message);
                closed();
            });
        AboutPageServices services;
        services.updates = service.get();
        services.bundle = {QStringLiteral("2.3.1"), official ? QStringLiteral("official") : QStringLiteral("local")};
        services.openURL = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        if (help)
            services.helpURL = *help;
        return std::make_unique<AboutPage>(*harness.view, std::move(services));
    }

    SettingsViewHarness harness;
    CountingFramework framework;
    std::unique_ptr<QuaymarkUpdateService> service;
    bool networkAllowed = true;
    QStringList alerts;
    QList<QUrl> opened;
};

TEST_F(AboutPageTest, ABuildThatIsNotOfficialKeepsTheButtonDisabledAndSaysSo)
{
    auto page = makePage(false);
    EXPECT_EQ(page->versionLabel()->text(), QStringLiteral("Version 2.3.1 (Local)"));
    EXPECT_FALSE(page->updateButton()->isEnabled());
    EXPECT_FALSE(page->officialOnlyNote()->isHidden());
    EXPECT_EQ(page->officialOnlyNote()->text(), QStringLiteral("Official builds only"));
    page->updateButton()->click();
    EXPECT_EQ(framework.made, 0);
    EXPECT_EQ(service->state().kind, QuaymarkUpdateState::Kind::idle);
}

TEST_F(AboutPageTest, TheButtonShowsProgressWhileTheCheckRunsAndComesBackAfter)
{
    auto page = makePage(true);
    EXPECT_TRUE(page->officialOnlyNote()->isHidden());
    ASSERT_TRUE(page->updateButton()->isEnabled());
    page->show();
    page->updateButton()->click();
    EXPECT_EQ(service->state().kind, QuaymarkUpdateState::Kind::checking);
    EXPECT_FALSE(page->updateButton()->isEnabled());
    EXPECT_TRUE(page->updateProgress()->isVisible());
    EXPECT_TRUE(page->updateButton()->text().isEmpty());

    // This build's updater has no feed: it answers with an error, and the page follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->state().isBusy(); }, 10000));
    EXPECT_EQ(framework.made, 1);
    EXPECT_TRUE(page->updateButton()->isEnabled());
    EXPECT_FALSE(page->updateProgress()->isVisible());
    EXPECT_EQ(page->updateButton()->text(), QStringLiteral("Check for Updates"));
}

TEST_F(AboutPageTest, WithNetworkAccessOffNothingIsAskedOfTheFramework)
{
    networkAllowed = false;
    auto page = makePage(true);
    page->updateButton()->click();
    EXPECT_EQ(framework.made, 0);
    EXPECT_EQ(service->state().kind, QuaymarkUpdateState::Kind::networkDisabled);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(page->updateButton()->isEnabled());
}

TEST_F(AboutPageTest, TheHelpLinkOpensTheInstalledPageAndIsLeftOutWithNothingBehindIt)
{
    // The default is the page installed with the resources, opened from this computer.
    const QUrl installed = AboutPageServices::defaultHelpURL();
    ASSERT_TRUE(installed.isLocalFile()) << qPrintable(installed.toString());
    EXPECT_TRUE(QFileInfo(installed.toLocalFile()).isFile());
    EXPECT_TRUE(installed.path().endsWith(QStringLiteral("/Help/help.html"))) << qPrintable(installed.path());
    EXPECT_EQ(installed.fragment(), QStringLiteral("faq"));
    QFile page(installed.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("id=\"faq\"")) << "the fragment names a section of the page";

    const struct {
        const char* name;
        std::optional<QUrl> address; // none: the page's default
        bool hasLink;
    } cases[] = {
        {"the installed help page", std::nullopt, true},
        {"a web page", QUrl(QStringLiteral("https://www.debian.org/support")), true},
        {"a reserved example host, which cannot exist", QUrl(QStringLiteral("https://quaymark.example/#faq")), false},
        {"a host under .invalid", QUrl(QStringLiteral("https://help.invalid/")), false},
        {"a page of this computer that is not there", QUrl(QStringLiteral("file:///nonexistent-quaymark-folder/help.html#faq")),
         false},
        {"no address", QUrl(), false},
        {"an address with no host", QUrl(QStringLiteral("https:help")), false},
    };
    for (const auto& c : cases) {
        opened.clear();
        auto about = makePage(true, c.address);
        ASSERT_EQ(about->helpButton() != nullptr, c.hasLink) << c.name;
        if (!c.hasLink)
            continue;
        about->helpButton()->click();
        EXPECT_EQ(opened, QList<QUrl>{c.address.value_or(installed)}) << c.name;
    }

    // Resources that lack the page: no link, rather than one to nothing.
    QTemporaryDir bare;
    ASSERT_TRUE(bare.isValid());
    quaymark::testing::ScopedEnvironmentVariable resources("QUAYMARK_RESOURCES", bare.path().toUtf8());
    EXPECT_TRUE(AboutPageServices::defaultHelpURL().isEmpty());
    EXPECT_EQ(makePage(true)->helpButton(), nullptr);
}

TEST_F(AboutPageTest, TheRowsHelpAndTheTermsSheet)
{
    auto page = makePage(true);
    EXPECT_TRUE(page->programRow()->showsDivider());
    EXPECT_TRUE(page->helpRow()->showsDivider());
    EXPECT_FALSE(page->privacyRow()->showsDivider());
    EXPECT_EQ(page->helpRow()->detail(), nullptr);
    harness.view->show();
    page->termsButton()->click();
    EXPECT_TRUE(harness.view->local().showsServiceTerms);
    ServiceTermsView* sheet = page->termsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // A page built again while the sheet shows keeps the one sheet.
    auto again = makePage(true);
    EXPECT_EQ(again->termsSheet(), sheet);
    EXPECT_EQ(harness.view->findChildren<ServiceTermsView*>().size(), 1);

    sheet->reject();
    EXPECT_FALSE(harness.view->local().showsServiceTerms);
}

// Where the trackpad gestures come from is said on the page when start-up said it, else nothing.
TEST_F(AboutPageTest, TheTrackpadNoteShowsWhenStartUpGaveOne)
{
    const QString note = QStringLiteral("Touchpad gestures: none: the X server offers XInput 2.3, touchpad gestures need 2.4");
    QuaymarkDesktopWords::setTrackpadNote(QString());
    {
        auto page = makePage(true);
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("settings.about.trackpad")), nullptr);
    }
    QuaymarkDesktopWords::setTrackpadNote(note);
    auto page = makePage(true);
    QuaymarkDesktopWords::setTrackpadNote(QString());
    const auto* label = page->findChild<QLabel*>(QStringLiteral("settings.about.trackpad"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), note);
}

} // namespace about_page_test
