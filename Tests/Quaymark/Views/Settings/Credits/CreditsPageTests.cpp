// The Credits page and its licence sheet: a row per shipped component whose capsule opens the
// sheet through the view's state, the shipped licence texts, the reference rows' links, and the
// sheet's close button and Escape.
#include "Quaymark/Views/Settings/Dock/DockSettingsFixture.hpp"

#include "Support/Settings/SettingsChromeSection.hpp"
#include "Views/Settings/Credits/CreditsPage.hpp"
#include "Views/Settings/Credits/OpenSourceLicenseView.hpp"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSet>
#include <QTest>

using namespace quaymark;
using namespace quaymark::docksettings;

namespace {

class CreditsPageFixture : public DockSettingsFixture {
protected:
    CreditsPage* showCreditsPage()
    {
        SettingsPageRegistry registry;
        registry.pages[SettingsCategory::acknowledgements] = [](SettingsView& v) -> QWidget* { return new CreditsPage(v); };
        navigation.setSelectedCategory(SettingsCategory::acknowledgements);
        view = std::make_unique<SettingsView>(*state, navigation, std::move(registry));
        return qobject_cast<CreditsPage*>(view->selectedPageContent());
    }
};

} // namespace

TEST(OpenSourceLicenseTest, EveryEntryIsCompleteAndShipsItsLicenceText)
{
    const QList<OpenSourceLicense>& entries = OpenSourceLicense::all();
    ASSERT_FALSE(entries.isEmpty());
    QSet<QString> ids;
    for (const OpenSourceLicense& entry : entries) {
        const std::string name = entry.id.toStdString();
        EXPECT_FALSE(ids.contains(entry.id)) << name << " is listed twice";
        ids.insert(entry.id);
        EXPECT_FALSE(entry.title.isEmpty()) << name;
        EXPECT_FALSE(entry.description.isEmpty()) << name;
        EXPECT_FALSE(entry.licenseName.isEmpty()) << name;
        EXPECT_FALSE(entry.copyright.isEmpty()) << name;
        EXPECT_TRUE(entry.sourceURL.isValid() && entry.sourceURL.scheme() == QStringLiteral("https")) << name;
        EXPECT_GT(entry.text().size(), 200) << name << ": the licence text is in the resources";
        EXPECT_EQ(OpenSourceLicense::find(entry.id), &entry) << name;
    }
    EXPECT_EQ(OpenSourceLicense::find(QStringLiteral("no-such-component")), nullptr);
    // The icon data's dedication is the full CC0 text.
    const OpenSourceLicense* icons = OpenSourceLicense::find(QStringLiteral("simpleIcons"));
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(icons->text().contains(QStringLiteral("CC0 1.0 Universal")));
}

TEST_F(CreditsPageFixture, EachComponentRowOpensItsLicenceThroughTheViewState)
{
    CreditsPage* page = showCreditsPage();
    ASSERT_NE(page, nullptr);
    const QList<OpenSourceLicense>& entries = OpenSourceLicense::all();
    ASSERT_EQ(page->dependencyRows().size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SettingsChromeRow* row = page->dependencyRows()[i];
        EXPECT_EQ(row->titleLabel()->text(), entries[i].title);
        EXPECT_EQ(row->showsDivider(), i + 1 < entries.size()) << "every row but the last draws its divider";
        QAbstractButton* capsule = page->licenseCapsule(entries[i].id);
        ASSERT_NE(capsule, nullptr) << entries[i].id.toStdString();
        EXPECT_EQ(capsule->text(), entries[i].licenseName);
        EXPECT_EQ(capsule->focusPolicy(), Qt::NoFocus);
        capsule->click();
        EXPECT_EQ(view->local().selectedOpenSourceLicense, std::optional<QString>(entries[i].id));
    }
}

TEST_F(CreditsPageFixture, AReferenceRowHasALinkOnlyForAURL)
{
    const struct {
        const char* name;
        std::optional<QString> url;
        bool hasLink;
    } cases[] = {
        {"no link", std::nullopt, false},
        {"a project page", QStringLiteral("https://example.org/project"), true},
        {"text that is no URL", QStringLiteral("not a url"), false},
        {"an empty link", QString(), false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<SettingsChromeRow> row(CreditsPage::acknowledgementRow(
            QStringLiteral("terminal"), QStringLiteral("Title"), QStringLiteral("Description"), c.url, true));
        EXPECT_EQ(row->accessory() != nullptr, c.hasLink) << c.name;
    }
    CreditsPage* page = showCreditsPage();
    ASSERT_NE(page, nullptr);
    const QList<CreditsReference>& references = CreditsPage::references();
    ASSERT_EQ(page->referenceRows().size(), references.size());
    EXPECT_EQ(page->referenceRows().first()->accessory(), nullptr) << "the platform row has no link";
    EXPECT_FALSE(page->referenceRows().last()->showsDivider());
}

TEST(OpenSourceLicenseViewTest, CloseAndEscapeBothDismissAndTheTextIsSelectable)
{
    const QList<OpenSourceLicense>& entries = OpenSourceLicense::all();
    for (const OpenSourceLicense& entry : entries) {
        OpenSourceLicenseView sheet(entry);
        EXPECT_EQ(sheet.size(), QSize(700, 540));
        EXPECT_EQ(sheet.headerIcon(), entry.sheetIcon);
        EXPECT_EQ(sheet.textView()->toPlainText(), entry.text()) << entry.id.toStdString();
        EXPECT_TRUE(sheet.textView()->isReadOnly());
        EXPECT_TRUE(sheet.textView()->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    OpenSourceLicenseView sheet(entries.first());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    sheet.textView()->setFocus();
    QSignalSpy dismissed(&sheet, &OpenSourceLicenseView::dismissed);
    sheet.closeButton()->click();
    EXPECT_EQ(dismissed.size(), 1);
    QTest::keyClick(sheet.textView(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.size(), 2) << "Escape closes it as the button does";
}
