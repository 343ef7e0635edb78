#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/NewItemFloatingButton.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupLayer.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QThread>

#include <cmath>

// The new-item button as the started program has it on the demo desktop: no browser's tabs are
// read yet, so each browser offers one "New Tab in ..." choice; the fan opens with them under the
// resting pointer, and picking Chrome's opens a new tab at the end of Chrome's front window, by
// script. The pointer and the click on the fan's choice go through XTest to where the server shows
// them (NewItemButtonStartupOnX11 under Xvfb and openbox; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct NewItemNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class NewItemButtonStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // The browsers are listed, and Chrome's tabs read, once their access is unlocked, which
        // needs Full Disk Access; the demo desktop denies it.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<NewItemNoLoginItems>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i) {
            scheduler.advance(200ms);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(panel.isShown());
        // The browsers' windows come with the first scan after their access was unlocked, and
        // Chrome's tabs with the read after that.
        AppState* state = delegate->appState();
        const auto chromeWindowsListed = [state] {
            for (const RunningAppInfo& app : state->runningApps())
                if (app.bundleIdentifier == QStringLiteral("com.google.Chrome"))
                    return !app.windows.isEmpty();
            return false;
        };
        for (int i = 0; i < 10 && (!chromeWindowsListed() || state->chromeTabsByChromeWindowID().isEmpty()); ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            scheduler.advance(1s);
            QCoreApplication::processEvents();
        }
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->newItemButton() && view->verticalListView());
    }

    const RunningAppInfo* listed(const QString& bundleIdentifier) const
    {
        for (const auto& app : view->listModel()->unlockedApps())
            if (app.bundleIdentifier == bundleIdentifier)
                return &app;
        return nullptr;
    }
    int documentWindows(qint32 pid) const
    {
        const auto windows = desktop->windowsOf(pid);
        return int(std::count_if(windows.cbegin(), windows.cend(), [](const auto* w) { return w->layer == 0; }));
    }

    // What a subclass adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}

    PanelView* view = nullptr;
};

class NewItemButtonOnX11 : public NewItemButtonStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as NewItemButtonStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        NewItemButtonStartup::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }

    // Each step of the hand (8 pixels) moves the program's clock a frame: the fan's items come
    // out, and the way from the button to a far choice across the fan's circle takes longer than
    // the fan's close delay after a hover ends.
    quaymark::testing::X11StartupUser user{[this] {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
    }};
};

TEST_F(NewItemButtonOnX11, TheFanOffersTheBrowsersAndAChromeWindowsChoiceOpensANewTabInThatWindow)
{
    const RunningAppInfo* chrome = listed(QStringLiteral("com.google.Chrome"));
    ASSERT_NE(chrome, nullptr);
    const qint32 chromePID = chrome->pid;

    // Chrome's windows are listed with their tabs once the refresh loop has read them: each offers
    // a new tab of its own, named after its active tab.
    for (int i = 0; i < 30 && delegate->appState()->chromeTabsByChromeWindowID().size() < 4; ++i) {
        scheduler.advance(1s);
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    QStringList titles;
    QString chromeChoice;
    for (const NewItemChoice& choice : view->newItemChoices()) {
        titles.append(choice.title);
        if (choice.title.startsWith(QStringLiteral("New Tab in Google Chrome · Qt 6.4")))
            chromeChoice = choice.id;
    }
    EXPECT_FALSE(chromeChoice.isEmpty()) << titles.join(", ").toStdString();
    EXPECT_EQ(titles.filter(QStringLiteral("New Tab in Google Chrome · ")).size(), 4) << titles.join(", ").toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("New Tab in Safari"))) << titles.join(", ").toStdString();
    // Programs that are neither browsers, notes nor assistants offer nothing.
    EXPECT_FALSE(titles.filter(QStringLiteral("Terminal")).size());

    NewItemFloatingButton* button = view->newItemButton();
    ASSERT_TRUE(button->isVisible());
    // The pointer resting on the button opens the fan (a click on it then would close it again).
    ASSERT_TRUE(quaymark::testing::hoverOn(user, button->mainButton(), button->mainButton()->rect().center()))
        << "the pointer did not come onto the button";
    ASSERT_TRUE(user.stepUntil([&] { return button->menu().isOpen(); })) << "the fan did not open";
    EXPECT_EQ(button->fanItems().size(), titles.size());
    // However many choices, each lies whole on the panel and on the screen, where it can be clicked.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (QAbstractButton* choice : button->fanItems()) {
        const QRect onPanel(choice->mapTo(choice->window(), QPoint(0, 0)), choice->size());
        EXPECT_TRUE(choice->window()->rect().contains(onPanel)) << choice->accessibleName().toStdString();
        EXPECT_TRUE(screen.contains(QRect(choice->mapToGlobal(QPoint(0, 0)), choice->size()))) << choice->accessibleName().toStdString();
    }
    // Drawn in closer, neighbouring icons (22 pixels across) still do not cover each other.
    for (qsizetype i = 1; i < button->fanItems().size(); ++i) {
        const QPoint gap = button->fanItems().at(i)->geometry().center() - button->fanItems().at(i - 1)->geometry().center();
        EXPECT_GE(std::hypot(gap.x(), gap.y()), 22.0) << i;
    }
    QAbstractButton* item = button->fanItem(chromeChoice);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->accessibleName().startsWith(QStringLiteral("New Tab in Google Chrome")));

    const int windowsBefore = documentWindows(chromePID);
    const quint32 frontNumber = 2101; // the window whose active tab is "Qt 6.4 — QWidget Class"
    ASSERT_NE(desktop->browserWindowFor(frontNumber), nullptr);
    const int tabsBefore = int(desktop->browserWindowFor(frontNumber)->tabs.size());
    ASSERT_TRUE(user.clickOn(item, item->rect().center())) << "the click reached the fan's choice";
    EXPECT_TRUE(user.stepUntil([&] { return !button->menu().isOpen(); })) << "the fan stayed open";
    for (int i = 0; i < 1000 && desktop->browserWindowFor(frontNumber)->tabs.size() == tabsBefore; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        scheduler.advance(10ms);
    }
    const platform::SimulatedBrowserWindow* window = desktop->browserWindowFor(frontNumber);
    ASSERT_EQ(window->tabs.size(), tabsBefore + 1);
    EXPECT_EQ(window->tabs.last().url, QStringLiteral("chrome://newtab/"));
    EXPECT_EQ(window->activeTabIndex, tabsBefore + 1);
    EXPECT_EQ(documentWindows(chromePID), windowsBefore);

    // The list shows the new tab at once, as its window's active tab, before any read.
    const QString newTabID = window->id + QLatin1Char(':') + window->tabs.last().id;
    const auto published = [&]() -> std::optional<ChromeTabInfo> {
        for (const ChromeTabInfo& tab : delegate->appState()->chromeTabsByChromeWindowID().value(window->id).tabs)
            if (tab.id == newTabID)
                return tab;
        return std::nullopt;
    };
    // The program's clock held: by the machine's, as a fast machine's passes of events take no time.
    const QDeadlineTimer deadline(30000);
    while (!published() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    ASSERT_TRUE(published().has_value());
    EXPECT_TRUE(published()->isActive);
    EXPECT_EQ(published()->index, tabsBefore + 1);
    EXPECT_EQ(delegate->appState()->chromeTabsByChromeWindowID().value(window->id).activeTabIndex, tabsBefore + 1);
}

// The started panel's button rests on the panel's frosted surface at 0.62: the popover material
// and its tone of the scheme shown, laid over what lies beneath.
TEST_F(NewItemButtonStartup, TheButtonRestsOnThePanelsFrostedSurface)
{
    NewItemFloatingButton* button = view->newItemButton();
    ASSERT_TRUE(button->isVisible());
    ASSERT_FALSE(button->menu().isOpen());
    const bool dark = QuaymarkColorEnvironment::current().dark;
    const QColor material = dark ? QColor::fromRgbF(44 / 255.0f, 44 / 255.0f, 46 / 255.0f, 0.86f)
                                 : QColor::fromRgbF(246 / 255.0f, 246 / 255.0f, 248 / 255.0f, 0.88f);
    const QColor tone = dark ? QColor::fromRgbF(28 / 255.0f, 28 / 255.0f, 30 / 255.0f, 0.46f) : QColor::fromRgbF(1, 1, 1, 0.01f);
    QWidget* face = button->mainButton();
    QImage image(face->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    face->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor seen = image.pixelColor(9, 9); // off the plus, inside the border
    const auto over = [](double below, double above, double alpha) { return below * (1 - alpha) + above * alpha; };
    const auto expected = [&](int materialChannel, int toneChannel) {
        return over(over(255, materialChannel, 0.62 * material.alphaF()), toneChannel, 0.62 * tone.alphaF());
    };
    EXPECT_NEAR(seen.red(), expected(material.red(), tone.red()), 2) << "dark " << dark;
    EXPECT_NEAR(seen.green(), expected(material.green(), tone.green()), 2) << "dark " << dark;
    EXPECT_NEAR(seen.blue(), expected(material.blue(), tone.blue()), 2) << "dark " << dark;
}

TEST_F(NewItemButtonStartup, GroupHeadersOfBrowserWindowsGetTheNewActionOthersDoNot)
{
    const auto& hooks = view->groupLayer()->headerHooks();
    ASSERT_TRUE(hooks.newItemAction);
    int browserGroups = 0;
    for (const PanelListGroup& group : view->listModel()->groups()) {
        const RunningAppInfo* app = view->listModel()->app(group.appID);
        ASSERT_NE(app, nullptr);
        const bool browser = app->bundleIdentifier == QLatin1String("com.google.Chrome")
                          || app->bundleIdentifier == QLatin1String("com.apple.Safari");
        const bool other = app->bundleIdentifier == QLatin1String("com.apple.Terminal")
                        || app->bundleIdentifier == QLatin1String("com.apple.finder");
        SCOPED_TRACE(group.id.toStdString());
        if (browser) {
            ++browserGroups;
            EXPECT_TRUE(hooks.newItemAction(group));
        } else if (other) {
            EXPECT_FALSE(hooks.newItemAction(group));
        }
    }
    EXPECT_GT(browserGroups, 0);
}

} // namespace
