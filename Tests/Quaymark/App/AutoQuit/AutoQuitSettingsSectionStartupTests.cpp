#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Views/AutoQuit/AutoQuitAddExceptionSheet.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/AutoQuit/AutoQuitSettingsSection.hpp"
#include "Views/Settings/Advanced/AdvancedSettingsPage.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegion>
#include <QTest>
#include <QThread>

// The started program on the demo desktop: the Advanced page's auto-quit section opens its add
// sheet over the demo's running applications, a rule added there is the one the engine follows,
// the file dialog picks an application's desktop entry, and the history unfolds when revealed.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QString sectionSlack = QStringLiteral("com.tinyspeck.slackmacgap");

struct SectionStartupNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class AutoQuitSettingsSectionStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<SectionStartupNoLoginItems>();
        // Auto-quit on under a default of off: only a rule of its own quits an application.
        QDir().mkpath(dir.filePath("data"));
        QuaymarkConfigurationStore before(dir.filePath("data/configuration.json"));
        before.set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        before.set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
        before.updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::off; });
        ASSERT_TRUE(before.flush().has_value());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
        service->open(SettingsCategory::advanced);
        ASSERT_NE(service->window(), nullptr);
        view = service->window()->findChild<SettingsView*>();
        ASSERT_NE(view, nullptr);
        auto* page = qobject_cast<AdvancedSettingsPage*>(view->selectedPageContent());
        ASSERT_NE(page, nullptr);
        section = page->autoQuitSection();
        ASSERT_NE(section, nullptr) << "the Advanced page shows the auto-quit section";
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        DemoDesktopStartup::TearDown();
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            settle(20ms);
            QThread::msleep(2);
        }
        // What other threads do (a file dialog's folder listing) takes real time on a busy
        // machine; the program's clock stays where it is meanwhile.
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return done();
    }

    bool isRunning(const QString& bundle) const
    {
        const auto* app = desktop->installedApplication(bundle);
        return app && app->isRunning;
    }

    AutoQuitAddExceptionSheet* openSheet()
    {
        // The per-app list unfolds as a click on its row makes it, with the configuration's motion.
        if (!section->showsExceptions())
            QTest::mouseClick(section->exceptionsRow(), Qt::LeftButton);
        EXPECT_FALSE(section->addButtons().isEmpty());
        if (section->addButtons().isEmpty())
            return nullptr;
        // Add is clicked once it shows whole: while the list grows it has no height to click.
        const QPointer<QAbstractButton> add(section->addButtons().constFirst());
        EXPECT_TRUE(settleUntil([&] {
            const QWidget* body = section->exceptionsBody();
            return add && body && body->maximumHeight() == QWIDGETSIZE_MAX && add->isVisible() && !add->rect().isEmpty()
                   && add->visibleRegion() == QRegion(add->rect());
        })) << "the per-app list did not unfold";
        if (!add)
            return nullptr;
        QTest::mouseClick(add, Qt::LeftButton);
        return section->addSheet();
    }

    SettingsWindowService* service = nullptr;
    SettingsView* view = nullptr;
    AutoQuitSettingsSection* section = nullptr;
};

} // namespace

TEST_F(AutoQuitSettingsSectionStartup, TheAddSheetListsTheDemoApplicationsAndTheEngineFollowsTheRuleItAdds)
{
    EXPECT_TRUE(section->isVisibleTo(view)) << "on the Advanced page";
    AutoQuitAddExceptionSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), service->window()) << "over the settings window";
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    ASSERT_NE(sheet->tile(QStringLiteral("bundle:") + sectionSlack), nullptr) << "a running demo program";
    AutoQuitCandidateTile* rectangle = sheet->tile(QStringLiteral("bundle:com.knollsoft.Rectangle"));
    ASSERT_NE(rectangle, nullptr) << "an accessory application in /Applications";
    EXPECT_EQ(rectangle->candidate().group, AutoQuitCandidateGroup::menuBar);
    EXPECT_EQ(sheet->tile(QStringLiteral("bundle:com.apple.dock")), nullptr) << "an accessory application elsewhere";
    EXPECT_EQ(sheet->tile(QStringLiteral("bundle:com.apple.WebKit.GPU")), nullptr) << "a background process";
    for (const AutoQuitCandidateTile* tile : sheet->tiles()) {
        EXPECT_NE(tile->candidate().bundleIdentifier, std::optional(QStringLiteral("com.quaymark.Quaymark")));
    }

    QTest::mouseClick(sheet->tile(QStringLiteral("bundle:") + sectionSlack), Qt::LeftButton);
    ASSERT_TRUE(sheet->selectedIDs().contains(QStringLiteral("bundle:") + sectionSlack));
    QComboBox* options = sheet->optionMenu();
    options->setCurrentIndex(1);
    Q_EMIT options->activated(1);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    settle(10ms);
    EXPECT_EQ(section->addSheet(), nullptr) << "Confirm closes the sheet";
    EXPECT_EQ(delegate->appState()->autoQuitChoice(sectionSlack, std::nullopt), AutoQuitChoice::tenMinutes);
    const auto stored = configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.playback.autoQuitRules; });
    EXPECT_EQ(stored.value(QStringLiteral("bundle:") + sectionSlack, AutoQuitChoice::off), AutoQuitChoice::tenMinutes);
    EXPECT_EQ(section->ruleGroups().size(), 1) << "the new rule shows under its choice";

    ASSERT_TRUE(isRunning(sectionSlack));
    ASSERT_NE(delegate->appState()->activeBundleIdentifier(), sectionSlack);
    settle(590s);
    EXPECT_TRUE(isRunning(sectionSlack)) << "not before its ten minutes";
    settle(15s);
    EXPECT_FALSE(isRunning(sectionSlack)) << "the engine quit it under the sheet's rule";

    // The quit shows in the history, which a reveal unfolds; the window clears the request.
    settle(1s);
    ASSERT_NE(section->historyRow(), nullptr);
    EXPECT_FALSE(section->showsHistory());
    delegate->appState()->setRevealsAutoQuitHistory(true);
    EXPECT_TRUE(section->showsHistory());
    EXPECT_EQ(section->historyRows().size(), 1);
    EXPECT_TRUE(settleUntil([&] { return !delegate->appState()->revealsAutoQuitHistory(); }))
        << "the settings window scrolled to the section and cleared the request";
    EXPECT_TRUE(section->showsHistory());
}

// The started program's panel-animation setting decides: on, a click grows the per-app list from
// nothing; switched off in the configuration, the next click shows it whole at once.
TEST_F(AutoQuitSettingsSectionStartup, ThePerAppListGrowsOnlyWhileTheConfigurationAnimatesThePanel)
{
    struct FullMotion {
        FullMotion() { quaymark::testing::forceReduceMotion(false); }
        ~FullMotion() { quaymark::testing::forceReduceMotion(std::nullopt); }
    } fullMotion;
    ASSERT_NE(section->exceptionsRow(), nullptr);
    QTest::mouseClick(section->exceptionsRow(), Qt::LeftButton);
    ASSERT_TRUE(section->showsExceptions());
    QPointer<QWidget> body = section->exceptionsBody();
    ASSERT_FALSE(body.isNull());
    EXPECT_LT(body->maximumHeight(), body->sizeHint().height()) << "grows from nothing";
    EXPECT_TRUE(settleUntil([&] { return body && body->maximumHeight() == QWIDGETSIZE_MAX; }));

    ASSERT_TRUE(configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.panelAnimationEnabled = false; }));
    QTest::mouseClick(section->exceptionsRow(), Qt::LeftButton);
    EXPECT_FALSE(section->showsExceptions());
    EXPECT_EQ(section->foldingPicture(), nullptr) << "folded at once";
    QTest::mouseClick(section->exceptionsRow(), Qt::LeftButton);
    body = section->exceptionsBody();
    ASSERT_FALSE(body.isNull());
    EXPECT_EQ(body->maximumHeight(), QWIDGETSIZE_MAX) << "whole at once";
}

TEST_F(AutoQuitSettingsSectionStartup, ChooseOpensAFileDialogOverTheDesktopEntries)
{
    AutoQuitAddExceptionSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->chooseButton(), Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (dialog = sheet->findChild<QFileDialog*>()) && dialog->isVisible(); }));
    const QString entry = desktop->applicationsFolder() + QStringLiteral("/com.apple.calculator.desktop");
    ASSERT_TRUE(QFileInfo::exists(entry));
    EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
              QFileInfo(desktop->applicationsFolder()).canonicalFilePath())
        << "it starts in the demo's applications";
    // The entry's name in the dialog's name field, where a user types it: the field holds the
    // keyboard once the dialog is active, and then the dialog's own selectFile leaves it as it is.
    // The dialog lists its folder off the main thread; a listing that lands after the choice takes
    // it back, and the dialog stays open: chosen again then, as a user would.
    const QPointer<QFileDialog> open(dialog);
    const QPointer<QLineEdit> name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_FALSE(name.isNull()) << "the dialog has no name field";
    ASSERT_TRUE(settleUntil([&] {
        if (!sheet->manualCandidate() && open && open->isVisible() && name) {
            name->setText(QFileInfo(entry).fileName());
            QMetaObject::invokeMethod(open, "accept");
        }
        return sheet->manualCandidate().has_value();
    }));
    EXPECT_EQ(sheet->manualCandidate()->id, QStringLiteral("bundle:com.apple.calculator"));
    EXPECT_EQ(sheet->manualCandidate()->name, QStringLiteral("Calculator"));
    EXPECT_TRUE(sheet->selectedIDs().contains(QStringLiteral("bundle:com.apple.calculator")));
    sheet->reject();
}
