// The started program's settings window at the sizes it opens with and may be shrunk to: every
// wrapped text of every page is laid out whole (as tall as its lines need at its width and
// inside the widgets that hold it), row titles and their details never overlap, and the
// Advanced page's feedback lines (a refused import, a saved export) show whole too. With
// QUAYMARK_SCREENSHOT_DIR set (scripts/screenshot-settings-rows, under Xvfb) the pages are saved
// as pictures at the opening size.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Persistence/QuaymarkConfigurationError.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Views/Settings/Advanced/AdvancedSettingsPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QDir>
#include <QLabel>
#include <QUrl>

#include <string>

using namespace quaymark;

namespace settings_texts_startup_test {

// The window's content sizes: the one it opens with and the smallest it allows.
constexpr QSize kOpeningSize{880, 920};
constexpr QSize kSmallestSize{820, 680};

std::string settingsTextsName(const QWidget* widget)
{
    return std::string(widget->metaObject()->className()) + " \"" + widget->objectName().toStdString() + "\"";
}

// Every wrapped text shown under `root` is whole: its height holds its lines at its width, and
// it lies inside each widget that holds it, up to `root`. Answers how many texts it looked at.
int expectWrappedTextsWhole(QWidget* root)
{
    int checked = 0;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->wordWrap() || label->text().isEmpty() || !label->isVisibleTo(root))
            continue;
        ++checked;
        SCOPED_TRACE("\"" + label->text().toStdString() + "\"");
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut at width " << label->width();
        QRect inParent = label->geometry();
        for (QWidget* holder = label->parentWidget(); holder; holder = holder->parentWidget()) {
            EXPECT_TRUE(holder->rect().contains(inParent)) << "cut by " << settingsTextsName(holder);
            if (holder == root)
                break;
            inParent.translate(holder->pos());
        }
    }
    return checked;
}

// A row's title and detail never overlap, and rows side by side in one card never do either.
void expectRowsApart(QWidget* root)
{
    for (SettingsChromeRow* row : root->findChildren<SettingsChromeRow*>()) {
        if (!row->isVisibleTo(root))
            continue;
        SCOPED_TRACE("row \"" + row->titleLabel()->text().toStdString() + "\"");
        EXPECT_GE(row->height(), row->heightForWidth(row->width()));
        QWidget* detail = row->detail();
        if (!detail || !detail->isVisibleTo(row))
            continue;
        const QRect title(row->titleLabel()->mapTo(row, QPoint()), row->titleLabel()->size());
        const QRect below(detail->mapTo(row, QPoint()), detail->size());
        if (below.isEmpty())
            continue; // nothing in it is shown
        EXPECT_GE(below.top(), title.bottom() + 1) << "the detail overlaps the title";
        EXPECT_TRUE(row->rect().contains(below)) << "the detail leaves its row";
    }
    for (SettingsChromeCard* card : root->findChildren<SettingsChromeCard*>()) {
        const QList<SettingsChromeRow*> rows = card->findChildren<SettingsChromeRow*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (rows[i - 1]->isVisibleTo(card) && rows[i]->isVisibleTo(card)) {
                EXPECT_FALSE(rows[i - 1]->geometry().intersects(rows[i]->geometry()))
                    << "\"" << rows[i - 1]->titleLabel()->text().toStdString() << "\" and \""
                    << rows[i]->titleLabel()->text().toStdString() << "\"";
            }
        }
    }
}

class SettingsTextsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
        service->open(SettingsCategory::general);
        ASSERT_NE(service->window(), nullptr);
        view = service->window()->findChild<SettingsView*>();
        ASSERT_NE(view, nullptr);
        savedWindowLayout = view->settings().windowLayoutEnabled.value();
        // Window management shows its rows only while it is on.
        desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
        view->settings().windowLayoutEnabled.setValue(true);
    }
    void TearDown() override
    {
        if (view)
            view->settings().windowLayoutEnabled.setValue(savedWindowLayout);
        if (service && service->window())
            service->window()->close();
        DemoDesktopStartup::TearDown();
    }
    void show(SettingsCategory category, QSize size)
    {
        service->open(category);
        service->window()->resize(size);
        settle();
    }
    // Long enough for a change deep in a page to reach the scroll area, one level of layout per
    // turn of the event loop.
    void settle()
    {
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            scheduler.advance(std::chrono::milliseconds(20));
        }
        QCoreApplication::processEvents();
    }
    QWidget* column() const { return view->findChild<QWidget*>(QStringLiteral("SettingsPageColumn")); }
    void saveScreenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(service->window()->grab().save(QDir(folder).filePath(name)));
        }
    }

    SettingsWindowService* service = nullptr;
    SettingsView* view = nullptr;
    bool savedWindowLayout = false;
};

TEST_F(SettingsTextsStartup, EveryPageShowsItsWrappedTextsWholeAndItsRowsApartAtTheWindowsSizes)
{
    for (const QSize size : {kSmallestSize, kOpeningSize}) {
        for (const SettingsCategory category : allSettingsCategories()) {
            show(category, size);
            SCOPED_TRACE(settingsCategoryTitle(category).toStdString() + " at " + std::to_string(size.width()) + " x " +
                         std::to_string(size.height()));
            QWidget* page = column();
            ASSERT_NE(page, nullptr);
            expectWrappedTextsWhole(page);
            expectRowsApart(page);
        }
    }
}

TEST_F(SettingsTextsStartup, TheAdvancedPagesFeedbackLinesAndWindowManagementRowsShowWhole)
{
    const QString refusal = QuaymarkConfigurationError::unsupportedVersion(2).description();
    const QString saved = QStringLiteral("Saved Quaymark-Configuration-2026-12-28-before-the-new-layouts.quaymarkconfig");
    const QString logs = QStringLiteral("Saved Quaymark-Diagnostics-2026-12-28-with-everything-since-the-last-start.log");
    for (const QSize size : {kSmallestSize, kOpeningSize}) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        show(SettingsCategory::advanced, size);
        auto* page = qobject_cast<AdvancedSettingsPage*>(view->selectedPageContent());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->windowManagementSection()->content()->isVisibleTo(page));
        QList<SettingsChromeRow*> windowRows = page->windowManagementSection()->content()->findChildren<SettingsChromeRow*>();
        int described = 0;
        for (SettingsChromeRow* row : windowRows)
            described += row->detail() ? 1 : 0;
        EXPECT_EQ(described, 2) << "quarter layouts and remembered positions";

        // A refused import, then a saved export with its Open button, then a saved log.
        const struct {
            const char* name;
            std::function<void(SettingsViewLocalState&)> state;
            QString shown;
        } lines[] = {
            {"import refused",
             [&](SettingsViewLocalState& local) {
                 local.configurationMessage = refusal;
                 local.configurationMessageIsImport = true;
                 local.configurationError = true;
                 local.configurationExportURL.reset();
             },
             refusal},
            {"export saved",
             [&](SettingsViewLocalState& local) {
                 local.configurationMessage = saved;
                 local.configurationMessageIsImport = false;
                 local.configurationError = false;
                 local.configurationExportURL = QUrl::fromLocalFile(QDir::home().filePath(saved.mid(6)));
             },
             saved},
            {"logs saved",
             [&](SettingsViewLocalState& local) {
                 local.diagnosticLogExportMessage = logs;
                 local.diagnosticLogExportFailed = false;
                 local.diagnosticLogExportURL = QUrl::fromLocalFile(QDir::home().filePath(logs.mid(6)));
             },
             logs},
        };
        for (const auto& line : lines) {
            SCOPED_TRACE(line.name);
            view->updateLocal(line.state);
            settle();
            bool found = false;
            for (QLabel* label : page->findChildren<QLabel*>())
                found = found || (label->isVisibleTo(page) && label->text() == line.shown);
            EXPECT_TRUE(found) << "the line is shown";
            EXPECT_GT(expectWrappedTextsWhole(column()), 0);
            expectRowsApart(column());
        }
        if (size == kOpeningSize) {
            // The refused import and the saved log together, below the window-management rows.
            view->updateLocal(lines[0].state);
            settle();
            saveScreenshot(QStringLiteral("settings-rows-advanced.png"));
            ASSERT_TRUE(view->scrollToAnchor(QStringLiteral("advanced.configuration")));
            settle();
            saveScreenshot(QStringLiteral("settings-rows-advanced-configuration.png"));
        }
    }
    for (const SettingsCategory category : {SettingsCategory::general, SettingsCategory::dock, SettingsCategory::browser,
                                            SettingsCategory::about}) {
        show(category, kOpeningSize);
        saveScreenshot(QStringLiteral("settings-rows-%1.png").arg(toRaw(category)));
    }
}

} // namespace settings_texts_startup_test
