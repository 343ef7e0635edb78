#include "Quaymark/Views/AutoQuit/AutoQuitSettingsFixture.hpp"

#include "Views/AutoQuit/AutoQuitAddExceptionSheet.hpp"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The add sheet: what it offers, how its validation messages come and go, the application chosen
// from a file, and the rules Confirm writes (and that closing does not).

using namespace quaymark;
using namespace quaymark::autoquit_settings_test;
using platform::ActivationPolicy;

namespace {

const QString sheetEditor = QStringLiteral("org.x.Editor");
const QString sheetMail = QStringLiteral("org.x.Mail");
const QString sheetTray = QStringLiteral("org.x.Tray");

struct SheetFixture : AutoQuitSettingsFixture {
    explicit SheetFixture(QMap<QString, AutoQuitChoice> rules = {})
        : AutoQuitSettingsFixture(AutoQuitChoice::oneHour, std::move(rules))
    {
        running = {app(20, sheetMail, QStringLiteral("Mail")), app(21, sheetEditor, QStringLiteral("Editor")),
                   app(22, sheetTray, QStringLiteral("Tray"), ActivationPolicy::Accessory)};
    }

    std::unique_ptr<AutoQuitAddExceptionSheet> open()
    {
        auto sheet = std::make_unique<AutoQuitAddExceptionSheet>(*state, services());
        sheet->show();
        return sheet;
    }

    std::optional<AutoQuitChoice> ownRule(const QString& identifier) const
    {
        for (const AutoQuitApplicationRule& rule : state->autoQuitApplicationRules())
            if (rule.id == QStringLiteral("bundle:") + identifier)
                return rule.choice;
        return std::nullopt;
    }
};

QString sheetKey(const QString& identifier)
{
    return QStringLiteral("bundle:") + identifier;
}

QStringList sheetTileNames(const AutoQuitAddExceptionSheet& sheet)
{
    QStringList names;
    for (const AutoQuitCandidateTile* tile : sheet.tiles())
        names.append(tile->candidate().name);
    return names;
}

} // namespace

TEST(AutoQuitAddExceptionSheet, OffersTheRunningApplicationsWithoutARuleByGroup)
{
    SheetFixture f({{sheetKey(sheetMail), AutoQuitChoice::tenMinutes}});
    auto sheet = f.open();
    EXPECT_EQ(sheet->size(), AutoQuitAddExceptionSheet::fixedSize);
    EXPECT_EQ(sheetTileNames(*sheet), (QStringList{QStringLiteral("Editor"), QStringLiteral("Tray")}))
        << "Mail has a rule; programs come before the menu bar";
    EXPECT_EQ(sheet->groupHeadings(), (QStringList{QStringLiteral("Dock Apps"), QStringLiteral("Menu Bar Apps")}));
    EXPECT_EQ(sheet->emptyRunningLabel(), nullptr);

    // Only programs: no menu-bar heading. Everything ruled: the empty text, no heading.
    f.running.removeLast();
    sheet->reloadRunningCandidates();
    EXPECT_EQ(sheet->groupHeadings(), (QStringList{QStringLiteral("Dock Apps")}));
    f.running = {SheetFixture::app(20, sheetMail, QStringLiteral("Mail"))};
    sheet->reloadRunningCandidates();
    EXPECT_TRUE(sheet->groupHeadings().isEmpty());
    ASSERT_NE(sheet->emptyRunningLabel(), nullptr);
    EXPECT_EQ(sheet->emptyRunningLabel()->text(), QStringLiteral("All running apps already have per-app settings"));
}

TEST(AutoQuitAddExceptionSheet, ConfirmSaysWhatIsMissingAndTheMessagesClearAsTheUserFixesThem)
{
    struct Case {
        const char* what;
        bool selects;
        std::optional<AutoQuitChoice> choice;
        std::optional<AutoQuitAddValidationIssue> issue;
        const char* message;
    };
    const Case cases[] = {
        {"nothing", false, std::nullopt, AutoQuitAddValidationIssue::missingApps, "Choose an app"},
        {"apps without option", true, std::nullopt, AutoQuitAddValidationIssue::missingChoice, "Choose an auto quit option"},
        {"option without apps", false, AutoQuitChoice::twoHours, AutoQuitAddValidationIssue::missingApps, "Choose an app"},
    };
    for (const Case& c : cases) {
        SheetFixture f;
        auto sheet = f.open();
        if (c.selects)
            sheet->toggle(sheetKey(sheetEditor));
        sheet->setSelectedChoice(c.choice);
        sheet->confirmSelection();
        EXPECT_EQ(sheet->validationIssue(), c.issue) << c.what;
        EXPECT_EQ(sheet->validationLabel()->text(), QString::fromUtf8(c.message)) << c.what;
        EXPECT_TRUE(sheet->isVisible()) << c.what << ": the sheet stays";
        EXPECT_EQ(f.ownRule(sheetEditor), std::nullopt) << c.what << ": nothing written";
    }

    SheetFixture f;
    auto sheet = f.open();
    sheet->confirmSelection();
    ASSERT_EQ(sheet->validationIssue(), AutoQuitAddValidationIssue::missingApps);
    sheet->toggle(sheetKey(sheetEditor));
    EXPECT_EQ(sheet->validationIssue(), std::nullopt) << "a selection clears the missing app";
    sheet->toggle(sheetKey(sheetEditor));
    EXPECT_EQ(sheet->validationIssue(), std::nullopt) << "deselecting does not bring it back";
    sheet->toggle(sheetKey(sheetEditor));
    sheet->confirmSelection();
    ASSERT_EQ(sheet->validationIssue(), AutoQuitAddValidationIssue::missingChoice);
    sheet->toggle(sheetKey(sheetTray));
    EXPECT_EQ(sheet->validationIssue(), AutoQuitAddValidationIssue::missingChoice) << "a selection leaves the missing option";
    sheet->setSelectedChoice(std::nullopt);
    EXPECT_EQ(sheet->validationIssue(), AutoQuitAddValidationIssue::missingChoice) << "the no-option item clears nothing";
    sheet->setSelectedChoice(AutoQuitChoice::fiveHours);
    EXPECT_EQ(sheet->validationIssue(), std::nullopt);
    EXPECT_FALSE(sheet->validationLabel()->isVisibleTo(sheet.get()));
}

TEST(AutoQuitAddExceptionSheet, ConfirmWritesTheOptionForEverySelectedApplicationChosenFileFirst)
{
    SheetFixture f;
    f.answers = {f.folder.filePath(QStringLiteral("org.x.Paint.desktop"))};
    auto sheet = f.open();
    sheet->chooseApplication();
    ASSERT_TRUE(sheet->manualCandidate());
    EXPECT_EQ(sheet->manualCandidate()->name, QStringLiteral("Paint"));
    EXPECT_EQ(sheet->manualCandidate()->id, QStringLiteral("bundle:org.x.Paint"));
    sheet->toggle(sheetKey(sheetMail));
    sheet->toggle(sheetKey(sheetTray));
    // The option menu as the user picks it: "Don't Auto Quit" is its last item.
    QComboBox* menu = sheet->optionMenu();
    ASSERT_EQ(menu->count(), 9);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("Auto Quit Option"));
    EXPECT_EQ(menu->itemText(1), QStringLiteral("Unused for 10 Minutes"));
    EXPECT_EQ(menu->itemText(8), QStringLiteral("Don't Auto Quit"));
    menu->setCurrentIndex(8);
    Q_EMIT menu->activated(8);
    ASSERT_EQ(sheet->selectedChoice(), AutoQuitChoice::off);

    QStringList firstWritten;
    QObject::connect(f.state.get(), &AppState::autoQuitApplicationRulesChanged, [&] {
        if (firstWritten.isEmpty())
            for (const AutoQuitApplicationRule& rule : f.state->autoQuitApplicationRules())
                if (rule.id != QStringLiteral("bundle:com.quaymark.Quaymark"))
                    firstWritten.append(rule.id);
    });
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(accepted.size(), 1) << "Return confirms";
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(firstWritten, QStringList{QStringLiteral("bundle:org.x.Paint")}) << "the chosen file's rule comes first";
    EXPECT_EQ(f.ownRule(QStringLiteral("org.x.Paint")), AutoQuitChoice::off);
    EXPECT_EQ(f.ownRule(sheetMail), AutoQuitChoice::off);
    EXPECT_EQ(f.ownRule(sheetTray), AutoQuitChoice::off);
    EXPECT_EQ(f.ownRule(sheetEditor), std::nullopt) << "not selected";
}

TEST(AutoQuitAddExceptionSheet, ClosingWritesNothing)
{
    for (const bool escape : {true, false}) {
        SheetFixture f;
        auto sheet = f.open();
        sheet->toggle(sheetKey(sheetEditor));
        sheet->setSelectedChoice(AutoQuitChoice::tenMinutes);
        if (escape)
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        else
            sheet->closeButton()->click();
        EXPECT_FALSE(sheet->isVisible()) << escape;
        EXPECT_EQ(f.ownRule(sheetEditor), std::nullopt) << escape;
    }
}

TEST(AutoQuitAddExceptionSheet, AChosenFileIsRejectedWithARuleAndMovesOutOfTheRunningGroupsOtherwise)
{
    SheetFixture f({{sheetKey(sheetMail), AutoQuitChoice::tenMinutes}});
    const QString mailEntry = QStringLiteral("/usr/share/applications/org.x.Mail.desktop");
    const QString editorEntry = QStringLiteral("/usr/share/applications/org.x.Editor.desktop");
    const QString trayEntry = QStringLiteral("/usr/share/applications/org.x.Tray.desktop");
    f.answers = {mailEntry, QString(), editorEntry, trayEntry, QStringLiteral("/usr/share/applications/notes.txt")};
    auto sheet = f.open();
    sheet->toggle(sheetKey(sheetTray));

    sheet->chooseApplication();
    EXPECT_EQ(sheet->selectionMessage(), QStringLiteral("This app already has a per-app setting"));
    EXPECT_TRUE(sheet->selectionMessageLabel()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->manualCandidate());
    EXPECT_EQ(sheet->selectedIDs(), QSet<QString>{sheetKey(sheetTray)}) << "the earlier selection is untouched";
    EXPECT_FALSE(f.offeredFolders.isEmpty()) << "the chooser is offered the applications folders that exist";

    sheet->chooseApplication(); // cancelled
    EXPECT_EQ(sheet->selectionMessage(), QStringLiteral("This app already has a per-app setting")) << "a cancel keeps it";

    sheet->chooseApplication(); // the running Editor
    ASSERT_TRUE(sheet->manualCandidate());
    EXPECT_EQ(sheet->manualCandidate()->id, sheetKey(sheetEditor)) << "the desktop file id names it";
    EXPECT_EQ(sheet->manualCandidate()->group, std::nullopt);
    EXPECT_EQ(sheet->selectionMessage(), std::nullopt);
    EXPECT_EQ(sheetTileNames(*sheet), (QStringList{QStringLiteral("Tray"), QStringLiteral("org.x.Editor")}))
        << "out of the running groups, into Other Apps";
    AutoQuitCandidateTile* chosen = sheet->tile(sheetKey(sheetEditor));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->isSelected());
    EXPECT_FALSE(chosen->showsRunningDot());

    sheet->chooseApplication(); // Tray replaces Editor
    EXPECT_EQ(sheet->manualCandidate()->id, sheetKey(sheetTray));
    EXPECT_EQ(sheet->selectedIDs(), QSet<QString>{sheetKey(sheetTray)}) << "the first chosen one is deselected";

    sheet->chooseApplication(); // no desktop entry
    EXPECT_EQ(sheet->manualCandidate()->id, sheetKey(sheetTray)) << "a file that is no application changes nothing";
}

TEST(AutoQuitAddExceptionSheet, TheProgramItselfCannotBeChosen)
{
    SheetFixture f;
    auto services = f.services();
    services.sources.metadata = [](const QString&) {
        return std::optional(platform::BundleMetadata{QStringLiteral("com.quaymark.Quaymark"), QStringLiteral("Quaymark"), std::nullopt});
    };
    f.answers = {QStringLiteral("/usr/share/applications/quaymark.desktop")};
    AutoQuitAddExceptionSheet sheet(*f.state, services);
    sheet.show();
    sheet.chooseApplication();
    EXPECT_EQ(sheet.selectionMessage(), QStringLiteral("This app already has a per-app setting"));
    EXPECT_FALSE(sheet.manualCandidate());
}
