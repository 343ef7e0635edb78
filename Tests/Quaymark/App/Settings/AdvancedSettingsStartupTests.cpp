// The started program's Advanced settings page: its switches write the settings (window
// management waits for Accessibility through the permission flow), the configuration goes out to
// a file and comes back with a restart, and the diagnostic log leaves only redacted. On a real X
// server, every click through XTest after the pointer moved there along a path. Runs as
// AdvancedSettingsStartupOnX11 under Xvfb (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Support/ServerPointerMoves.hpp"
#include "Support/UnchangedFor.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/AutoQuit/AutoQuitSettingsSection.hpp"
#include "Views/Settings/Advanced/AdvancedSettingsPage.hpp"
#include "Views/Settings/Advanced/ConfigurationBackupController.hpp"
#include "Views/Settings/Advanced/ConfigurationBackupRows.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QSignalSpy>
#include <QThread>

#include <deque>

using namespace quaymark;
using namespace std::chrono_literals;

namespace advanced_settings_startup_test {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AdvancedSettingsOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as AdvancedSettingsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.displays = std::make_shared<platform::QtDisplays>();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
        service->open(SettingsCategory::advanced);
        ASSERT_NE(service->window(), nullptr);
        view = service->window()->findChild<SettingsView*>();
        ASSERT_NE(view, nullptr) << "the window's content is the settings view";
        QWidget* window = service->window();
        ASSERT_TRUE(settleUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); })) << "the window is on the screen";
        // The views' settings live in the shared store: put back what a test changes there.
        const SettingsViewSettings& s = view->settings();
        saved = {s.windowPreviewEnabled.value(), s.browserTabPreviewEnabled.value(), s.windowLayoutEnabled.value(),
                 s.windowLayoutShowsQuarters.value(), s.windowLayoutRemembersPositions.value()};
        backup = ConfigurationBackupController::of(*view);
        ASSERT_NE(backup, nullptr) << "attached to every settings view at start-up";
        // The program's own store, and dialogs and a restart that do not leave the test.
        backup->hooks().store = configuration.get();
        backup->hooks().chooseFile = [this](SettingsFileChoice choice) -> QCoro::Task<std::optional<QString>> {
            choices.push_back(choice);
            std::optional<QString> path;
            if (!chosenPaths.empty()) {
                path = chosenPaths.front();
                chosenPaths.pop_front();
            }
            co_return path;
        };
        backup->hooks().restart = [this] {
            ++restarts;
            return restartStarts;
        };
        backup->hooks().reveal = [this](const QUrl& url) {
            revealed.append(url);
            return true;
        };
        backup->hooks().confirmImport = [this](QWidget*, std::function<void(bool)> answer) {
            ++confirmations;
            answer(confirmsImport);
        };
    }
    void TearDown() override
    {
        if (view) {
            const SettingsViewSettings& s = view->settings();
            s.windowPreviewEnabled.setValue(saved[0]);
            s.browserTabPreviewEnabled.setValue(saved[1]);
            s.windowLayoutEnabled.setValue(saved[2]);
            s.windowLayoutShowsQuarters.setValue(saved[3]);
            s.windowLayoutRemembersPositions.setValue(saved[4]);
        }
        if (service && service->window())
            service->window()->close();
        DemoDesktopStartup::TearDown();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            QCoreApplication::processEvents();
            SerialQueue::waitForSharedPoolWork(5ms);
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        // Checks made by a fresh copy of the program take real time on a busy machine: wait for them
        // without moving the program's clock further.
        QDeadlineTimer patience(30s);
        while (!done() && !patience.hasExpired()) {
            QCoreApplication::processEvents();
            SerialQueue::waitForSharedPoolWork(5ms);
            QThread::msleep(10);
        }
        return done();
    }
    AdvancedSettingsPage* page() const { return qobject_cast<AdvancedSettingsPage*>(view->selectedPageContent()); }
    template <class T = QAbstractButton>
    T* find(const char* name) const
    {
        return page() ? page()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // A left click through the server on the widget's centre, the widget scrolled into the page's
    // view and the pointer moved there along a path; once the program got the button's release.
    void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(widget, 0, 0);
        const auto centre = [widget] { return widget->mapToGlobal(widget->rect().center()); };
        const auto inView = [&] {
            QWidget* under = widget->window()->childAt(widget->window()->mapFromGlobal(centre()));
            return under == widget || widget->isAncestorOf(under);
        };
        // Once the page's layout is still (a row that just changed may still move the button).
        ASSERT_TRUE(settleUntil(quaymark::testing::unchangedFor(10, centre)) && inView()) << "the widget is in view";
        quaymark::testing::ServerButtonReleases releases;
        user.moveAlong(centre());
        ASSERT_EQ(QCursor::pos(), centre()) << "the widget stayed under the pointer";
        user.click();
        ASSERT_TRUE(user.stepUntil([&] { return releases.count > 0; })) << "the click reached the program";
    }
    // Clicks a page button and waits until the operation it started has ended.
    void clickAndWait(const char* name)
    {
        QAbstractButton* button = find(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QSignalSpy ended(backup, &ConfigurationBackupController::operationEnded);
        ASSERT_NO_FATAL_FAILURE(click(button)) << name;
        ASSERT_TRUE(settleUntil([&] { return !ended.isEmpty(); })) << name << " never ended";
    }
    QString feedback(const char* name) const
    {
        auto* line = find<SettingsExportFeedback>(name);
        return line && line->isVisibleTo(page()) ? line->messageLabel()->text() : QString();
    }
    bool offersOpen(const char* name) const
    {
        auto* line = find<SettingsExportFeedback>(name);
        return line && line->openButton()->isVisibleTo(page());
    }

    SettingsWindowService* service = nullptr;
    QPointer<SettingsView> view;
    ConfigurationBackupController* backup = nullptr;
    std::array<bool, 5> saved{};
    std::deque<QString> chosenPaths;
    QList<SettingsFileChoice> choices;
    int restarts = 0;
    bool restartStarts = true;
    QList<QUrl> revealed;
    int confirmations = 0;
    bool confirmsImport = true;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(AdvancedSettingsOnX11, ThePageShowsItsSectionsAndItsSwitchesWriteTheSettings)
{
    ASSERT_NE(page(), nullptr) << "the Advanced page is registered at start-up";
    const SettingsViewSettings& s = view->settings();
    EXPECT_TRUE(view->scrollToAnchor(AdvancedSettingsPage::autoQuitAnchor)) << "the auto-quit anchor is on the page";
    // The anchor lies just above the auto-quit section and adds no gap of its own.
    {
        auto* anchor = page()->findChild<QWidget*>(AdvancedSettingsPage::autoQuitAnchor);
        ASSERT_NE(anchor, nullptr);
        ASSERT_NE(page()->autoQuitSection(), nullptr);
        const int sectionTop = page()->autoQuitSection()->mapTo(page(), QPoint(0, 0)).y();
        const QRect previews(page()->previewSection()->mapTo(page(), QPoint(0, 0)), page()->previewSection()->size());
        EXPECT_EQ(sectionTop - (previews.bottom() + 1), 48) << "the page's usual gap between sections";
        EXPECT_EQ(anchor->mapTo(page(), QPoint(0, 0)).y(), sectionTop - AdvancedSettingsPage::autoQuitAnchorLead);
    }
    for (const char* name : {"advanced.previews", "advanced.windowManagement", "advanced.configuration", "advanced.diagnostics"}) {
        EXPECT_NE(find<QWidget>(name), nullptr) << name;
    }

    // Enhanced previews: off writes both settings and stops the tab-preview recorder.
    s.windowPreviewEnabled.setValue(true);
    s.browserTabPreviewEnabled.setValue(false);
    SettingsFeatureToggle* previews = page()->previewSection()->featureToggle();
    ASSERT_NE(previews, nullptr);
    EXPECT_TRUE(previews->isOn()) << "on while either kind of preview is";
    BrowserTabPreviewRecorder* recorder = nullptr;
    if (const auto seam = std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(delegate->appState()->seams().tabPreviews))
        recorder = seam->recorder();
    if (recorder)
        recorder->start();
    ASSERT_NO_FATAL_FAILURE(click(previews->toggle()));
    EXPECT_FALSE(s.windowPreviewEnabled.value());
    EXPECT_FALSE(s.browserTabPreviewEnabled.value());
    if (recorder) {
        EXPECT_FALSE(recorder->isRunning()) << "switching previews off stops recording tabs";
    }
    ASSERT_NO_FATAL_FAILURE(click(page()->previewSection()->featureToggle()->toggle()));
    EXPECT_TRUE(s.windowPreviewEnabled.value());
    EXPECT_TRUE(s.browserTabPreviewEnabled.value());

    // Window management with Accessibility: written at once, and its rows show and write.
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    s.windowLayoutEnabled.setValue(false);
    SettingsChromeSection* windows = page()->windowManagementSection();
    EXPECT_FALSE(windows->content()->isVisibleTo(page())) << "the rows show only while it is on";
    ASSERT_NO_FATAL_FAILURE(click(windows->featureToggle()->toggle()));
    EXPECT_TRUE(s.windowLayoutEnabled.value());
    EXPECT_TRUE(page()->windowManagementSection()->content()->isVisibleTo(page()));
    QList<SettingsDesignToggle*> rows = page()->windowManagementSection()->content()->findChildren<SettingsDesignToggle*>();
    ASSERT_EQ(rows.size(), 2) << "quarter layouts and remembered positions";
    const bool quarters = s.windowLayoutShowsQuarters.value();
    ASSERT_NO_FATAL_FAILURE(click(rows[0]));
    EXPECT_EQ(s.windowLayoutShowsQuarters.value(), !quarters);
    const bool remembers = s.windowLayoutRemembersPositions.value();
    ASSERT_NO_FATAL_FAILURE(click(rows[1]));
    EXPECT_EQ(s.windowLayoutRemembersPositions.value(), !remembers);
    ASSERT_NO_FATAL_FAILURE(click(page()->windowManagementSection()->featureToggle()->toggle()));
    EXPECT_FALSE(s.windowLayoutEnabled.value());
}

TEST_F(AdvancedSettingsOnX11, WindowManagementWithoutAccessibilityWaitsForTheGrantThenTurnsOn)
{
    const SettingsViewSettings& s = view->settings();
    s.windowLayoutEnabled.setValue(false);
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    PermissionFlowCoordinator* flow = delegate->appState()->permissionFlow().get();
    ASSERT_NE(flow, nullptr);

    ASSERT_NO_FATAL_FAILURE(click(page()->windowManagementSection()->featureToggle()->toggle()));
    EXPECT_FALSE(s.windowLayoutEnabled.value()) << "nothing is written without Accessibility";
    EXPECT_FALSE(page()->windowManagementSection()->featureToggle()->isOn()) << "the switch shows what is stored";
    ASSERT_TRUE(flow->pendingRequest().has_value());
    EXPECT_EQ(flow->pendingRequest()->featureName, QStringLiteral("Window Management"));
    ASSERT_EQ(flow->pendingRequest()->permissions.size(), 1);
    EXPECT_EQ(flow->pendingRequest()->permissions.front(), QuaymarkPermission::accessibility());
    ASSERT_TRUE(settleUntil([&] { return flow->presentation().has_value(); })) << "the check finds Accessibility missing";
    EXPECT_FALSE(s.windowLayoutEnabled.value());

    // The blocked action opens the Permissions page for the flow; leaving it would end the flow.
    EXPECT_EQ(service->navigation().selectedCategory(), SettingsCategory::permissions);

    // The grant: the waiting action turns it on and brings the Advanced page back.
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    ASSERT_TRUE(settleUntil([&] { return s.windowLayoutEnabled.value(); }));
    EXPECT_FALSE(flow->pendingRequest().has_value());
    ASSERT_NE(service->window(), nullptr);
    EXPECT_EQ(service->navigation().selectedCategory(), SettingsCategory::advanced);
}

TEST_F(AdvancedSettingsOnX11, ConfigurationGoesOutToAFileAndComesBackWithARestart)
{
    const QString exported = dir.filePath("Quaymark-Configuration.quaymarkconfig");
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.panelFontSize = 19; });

    chosenPaths.push_back(exported);
    ASSERT_NO_FATAL_FAILURE(clickAndWait("configuration.export"));
    ASSERT_EQ(choices.size(), 1);
    EXPECT_EQ(choices.back().kind, SettingsFileChoice::Kind::save);
    EXPECT_EQ(choices.back().suggestedName, QStringLiteral("Quaymark-Configuration.quaymarkconfig"));
    EXPECT_EQ(readAll(exported), readAll(configuration->filePath())) << "a byte copy of the flushed file";
    EXPECT_EQ(feedback("configuration.exportFeedback"), QStringLiteral("Saved Quaymark-Configuration.quaymarkconfig"));
    ASSERT_TRUE(offersOpen("configuration.exportFeedback"));
    ASSERT_NO_FATAL_FAILURE(click(find<SettingsExportFeedback>("configuration.exportFeedback")->openButton()));
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(exported)});

    // A cancelled dialog changes nothing, not even the last result.
    ASSERT_NO_FATAL_FAILURE(clickAndWait("configuration.import"));
    EXPECT_EQ(confirmations, 0);
    EXPECT_EQ(feedback("configuration.exportFeedback"), QStringLiteral("Saved Quaymark-Configuration.quaymarkconfig"));

    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.panelFontSize = 27; });
    // Cancel in the confirmation keeps the configuration.
    confirmsImport = false;
    chosenPaths.push_back(exported);
    ASSERT_NO_FATAL_FAILURE(clickAndWait("configuration.import"));
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(configuration->configuration().appearance.panelFontSize, 27);
    EXPECT_FALSE(view->local().pendingConfigurationImportURL.has_value());
    EXPECT_EQ(restarts, 0);

    confirmsImport = true;
    chosenPaths.push_back(exported);
    ASSERT_NO_FATAL_FAILURE(clickAndWait("configuration.import"));
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(configuration->configuration().appearance.panelFontSize, 19) << "the exported configuration is back";
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(feedback("configuration.importFeedback"), QStringLiteral("Configuration restored. Restarting Quaymark…"));
    EXPECT_FALSE(offersOpen("configuration.importFeedback"));
    EXPECT_TRUE(feedback("configuration.exportFeedback").isEmpty()) << "the text belongs to one row";
    EXPECT_FALSE(find("configuration.export")->isEnabled()) << "disabled until the program ends";
    EXPECT_FALSE(find("configuration.import")->isEnabled());
}

TEST_F(AdvancedSettingsOnX11, RefusedImportsAndAFailedRestartSayWhyAndGiveTheControlsBack)
{
    const QString exported = dir.filePath("backup.quaymarkconfig");
    chosenPaths.push_back(exported);
    ASSERT_NO_FATAL_FAILURE(clickAndWait("configuration.export"));
    ASSERT_TRUE(QFile::exists(exported));

    const QString large = dir.filePath("large.quaymarkconfig");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(67'108'864 + 1));
    }
    const QString garbage = dir.filePath("garbage.quaymarkconfig");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"format\": \"something else\"}");
    }
    const QuaymarkConfiguration before = configuration->configuration();
    const struct {
        const char* name;
        QString path;
        QString expected;
    } refusals[] = {
        {"over 64 MiB", large, QuaymarkConfigurationError::tooLarge().description()},
        {"not a configuration", garbage, QuaymarkConfigurationError::invalidFile().description()},
    };
    for (const auto& c : refusals) {
        chosenPaths.push_back(c.path);
        ASSERT_NO_FATAL_FAILURE(clickAndWait("configuration.import")) << c.name;
        EXPECT_EQ(feedback("configuration.importFeedback"), c.expected) << c.name;
        EXPECT_TRUE(view->local().configurationError) << c.name;
        EXPECT_EQ(confirmations, 0) << c.name << ": no confirmation for a refused file";
        EXPECT_EQ(configuration->configuration(), before) << c.name;
        EXPECT_TRUE(find("configuration.import")->isEnabled()) << c.name;
    }

    // The restart cannot start: the import is in effect, the user is told to reopen, controls return.
    restartStarts = false;
    chosenPaths.push_back(exported);
    ASSERT_NO_FATAL_FAILURE(clickAndWait("configuration.import"));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(feedback("configuration.importFeedback"),
              QStringLiteral("Configuration restored, but Quaymark could not restart. Quit and reopen Quaymark to finish."));
    EXPECT_TRUE(view->local().configurationError);
    EXPECT_FALSE(view->local().isImportingConfiguration);
    EXPECT_TRUE(find("configuration.export")->isEnabled());
    EXPECT_TRUE(find("configuration.import")->isEnabled());
}

TEST_F(AdvancedSettingsOnX11, TheDiagnosticExportWritesOnlyRedactedText)
{
    QuaymarkDiagnostics::info(QStringLiteral(
        "Signed in as alice@example.com via https://accounts.example.com/callback?token=s3cr3t-t0ken"));
    const QString written = dir.filePath("Quaymark-Diagnostics.log");
    chosenPaths.push_back(written);
    ASSERT_NO_FATAL_FAILURE(clickAndWait("diagnostics.export"));
    ASSERT_EQ(choices.size(), 1);
    EXPECT_TRUE(choices.back().suggestedName.startsWith(QStringLiteral("Quaymark-Diagnostics-")));
    EXPECT_TRUE(choices.back().suggestedName.endsWith(QStringLiteral(".log")));
    const QString text = QString::fromUtf8(readAll(written));
    EXPECT_TRUE(text.contains(QStringLiteral("Signed in as"))) << "the line is there";
    for (const char* secret : {"alice@example.com", "s3cr3t-t0ken", "accounts.example.com"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret))) << secret;
    }
    EXPECT_EQ(feedback("diagnostics.exportFeedback"), QStringLiteral("Saved Quaymark-Diagnostics.log"));
    EXPECT_TRUE(offersOpen("diagnostics.exportFeedback"));

    chosenPaths.push_back(dir.filePath("no-such-folder/out.log"));
    ASSERT_NO_FATAL_FAILURE(clickAndWait("diagnostics.export"));
    EXPECT_EQ(feedback("diagnostics.exportFeedback"), QStringLiteral("Couldn't export logs. Please try again."));
    EXPECT_FALSE(offersOpen("diagnostics.exportFeedback"));
}

} // namespace advanced_settings_startup_test
