#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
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
#include <QThread>

// The started program on the demo desktop: the Advanced page's auto-quit section opens its add
// sheet over the demo's running applications, a rule added there is the one the engine follows,
// the file dialog picks an application's desktop entry, and the history unfolds when revealed.
// On a real X server, every click through XTest after the pointer moved there along a path. Runs
// as AutoQuitSettingsSectionStartupOnX11 under Xvfb (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace auto_quit_section_startup_test {

const QString sectionSlack = QStringLiteral("com.tinyspeck.slackmacgap");

struct SectionStartupNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class AutoQuitSettingsSectionOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as AutoQuitSettingsSectionStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.displays = std::make_shared<platform::QtDisplays>();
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
        QWidget* window = service->window();
        ASSERT_TRUE(settleUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); })) << "the window is on the screen";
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

    // A click on the widget's centre through the server; whether it reached the widget.
    bool click(QWidget* widget) { return widget && user.clickOn(widget, widget->rect().center()); }
    // A click on the per-app list's row: the list's body's maximum height as the program's own
    // handling of the click left it (before any animation step), or nullopt without a body.
    std::optional<int> clickExceptionsRow()
    {
        std::optional<int> height;
        AutoQuitDisclosureRow* row = section->exceptionsRow();
        if (!row)
            return height;
        const QMetaObject::Connection noted = QObject::connect(row, &QAbstractButton::clicked, [&] {
            if (const QWidget* body = section->exceptionsBody())
                height = body->maximumHeight();
        });
        EXPECT_TRUE(click(row)) << "the click reached the per-app row";
        QObject::disconnect(noted);
        return height;
    }

    AutoQuitAddExceptionSheet* openSheet()
    {
        // The per-app list unfolds as a click on its row makes it, with the configuration's motion.
        if (!section->showsExceptions())
            clickExceptionsRow();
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
        EXPECT_TRUE(click(add)) << "the click reached Add";
        return section->addSheet();
    }

    SettingsWindowService* service = nullptr;
    SettingsView* view = nullptr;
    AutoQuitSettingsSection* section = nullptr;
    quaymark::testing::X11StartupUser user{[this] { settle(20ms); }};
};

TEST_F(AutoQuitSettingsSectionOnX11, TheAddSheetListsTheDemoApplicationsAndTheEngineFollowsTheRuleItAdds)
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

    ASSERT_TRUE(click(sheet->tile(QStringLiteral("bundle:") + sectionSlack))) << "the click reached the tile";
    ASSERT_TRUE(sheet->selectedIDs().contains(QStringLiteral("bundle:") + sectionSlack));
    QComboBox* options = sheet->optionMenu();
    options->setCurrentIndex(1);
    Q_EMIT options->activated(1);
    ASSERT_TRUE(click(sheet->confirmButton())) << "the click reached Confirm";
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
TEST_F(AutoQuitSettingsSectionOnX11, ThePerAppListGrowsOnlyWhileTheConfigurationAnimatesThePanel)
{
    struct FullMotion {
        FullMotion() { quaymark::testing::forceReduceMotion(false); }
        ~FullMotion() { quaymark::testing::forceReduceMotion(std::nullopt); }
    } fullMotion;
    ASSERT_NE(section->exceptionsRow(), nullptr);
    const std::optional<int> grown = clickExceptionsRow();
    ASSERT_TRUE(section->showsExceptions());
    QPointer<QWidget> body = section->exceptionsBody();
    ASSERT_FALSE(body.isNull());
    ASSERT_TRUE(grown.has_value());
    EXPECT_LT(*grown, body->sizeHint().height()) << "grows from nothing";
    EXPECT_TRUE(settleUntil([&] { return body && body->maximumHeight() == QWIDGETSIZE_MAX; }));

    ASSERT_TRUE(configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.panelAnimationEnabled = false; }));
    EXPECT_FALSE(clickExceptionsRow().has_value()) << "no list's body once folded";
    EXPECT_FALSE(section->showsExceptions());
    EXPECT_EQ(section->foldingPicture(), nullptr) << "folded at once";
    const std::optional<int> whole = clickExceptionsRow();
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, QWIDGETSIZE_MAX) << "whole at once";
}

TEST_F(AutoQuitSettingsSectionOnX11, ChooseOpensAFileDialogOverTheDesktopEntries)
{
    AutoQuitAddExceptionSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(click(sheet->chooseButton())) << "the click reached Choose";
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

} // namespace auto_quit_section_startup_test
