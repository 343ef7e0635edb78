// The started program on the demo desktop: resting on the Google shortcut shows the site's open
// tabs of the demo browser as cards with pictures, and the pages closed from them; a card's click
// selects its tab, its close light closes it, and a site without open tabs offers an icon card
// that opens the site. Resting on the panel's own web or link button shows its preview beside the
// panel whether the panel shows the running applications or not. On a real X server: the pointer
// moved along a path and every click through XTest. Runs as WebShortcutPreviewStartupOnX11 under
// Xvfb (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/OpenedURLCatcher.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkDefaults.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"
#include "Views/WebPreviews/WebShortcutPreviewSection.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"

#include <QScreen>
#include <QSignalSpy>
#include <QThread>

namespace quaymark {
namespace web_shortcut_preview_startup_tests {

using namespace std::chrono_literals;

// The pointer comes along a path onto where the server shows the button and rests there; the
// demo desktop's pointer, which the program's platform reports, is put there first.
void restOnButton(quaymark::testing::X11StartupUser& user, platform::SimulatedDesktop& desktop, ShortcutButton* button)
{
    const std::optional<QPoint> at = user.onScreen(button, button->iconFrame().center().toPoint());
    ASSERT_TRUE(at) << "the panel rests on the screen";
    desktop.movePointer(QuaymarkScreens::toAppKit(QPointF(*at)));
    ASSERT_TRUE(user.moveOnto(*at)) << "the program got the pointer there";
}

class WebShortcutPreviewOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as WebShortcutPreviewStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& panel = delegate->mainPanel()->panel();
        panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
        ASSERT_TRUE(settleUntil([&] { return panel.isShown(); }));
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done, int rounds = 600)
    {
        for (int i = 0; i < rounds && !done(); ++i) {
            settle(20ms);
            QThread::msleep(2);
        }
        return done();
    }
    std::optional<ShortcutItem> shortcut(const QUuid& id) const
    {
        for (const ShortcutItem& item : state->settings().shortcuts)
            if (item.id == id)
                return item;
        return std::nullopt;
    }
    ShortcutItem addWebShortcut(const QString& title, const QString& value)
    {
        ShortcutItem item;
        item.id = QUuid::createUuid();
        item.title = title;
        item.value = value;
        item.kind = ShortcutKind::url;
        item.symbolName = QStringLiteral("globe");
        AppSettings settings = state->settings();
        settings.shortcuts.append(item);
        state->setSettings(settings);
        return item;
    }
    // The pointer rests on the shortcut's button in the panel, once the panel shows it.
    void hover(const ShortcutItem& item)
    {
        auto* widget = delegate->panelView() ? qobject_cast<ShortcutsWidgetView*>(delegate->panelView()->shortcutsWidget()) : nullptr;
        ASSERT_NE(widget, nullptr);
        ShortcutButton* button = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            button = widget->button(item.id);
            return button && button->isVisible();
        })) << "the panel shows the shortcut's button";
        ASSERT_NO_FATAL_FAILURE(restOnButton(user, *desktop, button));
    }
    WebShortcutPreviewSection* section() const
    {
        auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
        auto* content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
        return content ? qobject_cast<WebShortcutPreviewSection*>(content->webContent()) : nullptr;
    }
    WebTabPreviewCard* card(const QString& url) const
    {
        WebShortcutPreviewSection* shown = section();
        if (!shown)
            return nullptr;
        for (WebTabPreviewCard* c : shown->cards())
            if (c->target().url == url)
                return c;
        return nullptr;
    }
    static QStringList urls(const QList<WebTabPreviewCard*>& cards)
    {
        QStringList result;
        for (const WebTabPreviewCard* c : cards)
            result.append(c->target().url.value_or(QString()));
        result.sort();
        return result;
    }
    bool browserHasURL(quint32 window, const QString& url) const
    {
        const platform::SimulatedBrowserWindow* browser = desktop->browserWindowFor(window);
        if (!browser)
            return false;
        return std::any_of(browser->tabs.begin(), browser->tabs.end(), [&](const auto& tab) { return tab.url == url; });
    }

    AppState* state = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

const QString searchURL = QStringLiteral("https://www.google.com/search?q=harbour+cranes");
const QString mapsURL = QStringLiteral("https://maps.google.com/place/speicherstadt");

TEST_F(WebShortcutPreviewOnX11, TheGoogleShortcutShowsTheSitesTabsAndAClickSelectsOneWhichThenHasItsPicture)
{
    const std::optional<ShortcutItem> google = shortcut(QuaymarkDefaults::googleShortcutID());
    ASSERT_TRUE(google.has_value()) << "the demo pins Google";
    hover(*google);
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && section() && section()->cards().size() == 2; }))
        << "drawer showing " << previews->isDrawerShowing() << ", section " << (section() != nullptr) << ": "
        << (section() ? urls(section()->cards()).join(' ').toStdString() : std::string());
    WebShortcutPreviewSection* shown = section();
    EXPECT_EQ(urls(shown->cards()), (QStringList{mapsURL, searchURL})) << "the browser's tabs on the site and its sub-domains";
    EXPECT_EQ(shown->addressPill()->domain().value_or(QString()), QStringLiteral("google.com"));
    EXPECT_EQ(shown->addressPill()->title().value_or(QString()), QStringLiteral("Google"));
    EXPECT_TRUE(shown->closeAllTabsAction().has_value());
    for (const WebTabPreviewCard* c : shown->cards()) {
        EXPECT_TRUE(c->showsCaption()) << "several pages carry their titles";
        EXPECT_EQ(c->size(), QSize(240, 174));
        EXPECT_NE(c->faviconPlate(), nullptr) << "background tabs never captured show their favicon";
    }
    EXPECT_TRUE(settleUntil([&] { return section() && !section()->screenshotBar(); }))
        << "Screen Recording is granted on the demo desktop";
    shown = section();
    EXPECT_DOUBLE_EQ(shown->values().height, shown->values().listHeight + shown->values().grid.gridHeight + 36);
    // The drawer was sized for what the section lays out.
    auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->height(), int(shown->values().height));

    // A click on the search's card makes it its window's active tab and closes the drawer, which
    // collapses an expanded recently-closed list.
    BrowserClosedTabStore::shared()->setExpandedShortcutID(google->id);
    WebTabPreviewCard* search = card(searchURL);
    ASSERT_TRUE(user.clickOn(search, QPoint(search->width() / 2, 100))) << "the click reached the card";
    ASSERT_TRUE(settleUntil([&] {
        const auto* browser = desktop->browserWindowFor(2104);
        return browser && browser->activeTabIndex >= 1 && browser->activeTabIndex <= browser->tabs.size()
               && browser->tabs.at(browser->activeTabIndex - 1).url == searchURL;
    }, 5000)) << "the search became its window's active tab";
    EXPECT_TRUE(settleUntil([&] { return !previews->isDrawerShowing(); }));
    EXPECT_TRUE(settleUntil([&] { return !BrowserClosedTabStore::shared()->expandedShortcutID().has_value(); }));

    // Back on the shortcut, the now visible page is captured for its card.
    ASSERT_TRUE(settleUntil([&] { return state->browserTabPreviewTargets().size() > 0 && [&] {
        for (const BrowserTabPreviewTarget& t : state->browserTabPreviewTargets())
            if (t.url == searchURL)
                return t.isActive;
        return false;
    }(); }, 5000)) << "the inventory follows the selection";
    // A frame of the program's clock with the pointer off the shortcut: the panel's hover samples
    // the pointer once a frame, and a pointer gone and back between two samples never left it.
    settle(20ms);
    hover(*google);
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && card(searchURL) && !card(searchURL)->image().isNull(); }, 5000))
        << "the active page is captured; loads " << (card(searchURL) ? card(searchURL)->imageLoads() : -1);
    EXPECT_EQ(card(searchURL)->faviconPlate(), nullptr);
    EXPECT_NE(card(mapsURL)->faviconPlate(), nullptr);
}

TEST_F(WebShortcutPreviewOnX11, TheCloseLightClosesTheTabAndItIsListedAsRecentlyClosed)
{
    const std::optional<ShortcutItem> google = shortcut(QuaymarkDefaults::googleShortcutID());
    ASSERT_TRUE(google.has_value());
    hover(*google);
    ASSERT_TRUE(settleUntil([&] { return section() && card(mapsURL); }));
    WebTabPreviewCard* maps = card(mapsURL);
    const std::optional<QPoint> onMaps = user.onScreen(maps, maps->rect().center());
    ASSERT_TRUE(onMaps) << "the drawer rests on the screen";
    ASSERT_TRUE(user.moveOnto(*onMaps)) << "the program got the pointer there";
    ASSERT_TRUE(user.stepUntil([&] { return maps->lights() != nullptr; })) << "the lights show while hovered";
    EXPECT_EQ(section()->highlightedTabID(), maps->target().id) << "the hovered card is highlighted";
    // A tab is listed as closed against the browser's last complete inventory: one must be known.
    ASSERT_TRUE(settleUntil([&] { return BrowserClosedTabStore::shared()->comparesBrowser(QStringLiteral("com.google.Chrome")); }, 5000));
    PreviewTrafficLightButton* close = maps->lights()->row()->buttons().at(0);
    ASSERT_TRUE(user.clickOn(close, close->rect().center())) << "the click reached the close light";
    ASSERT_TRUE(settleUntil([&] { return !browserHasURL(2104, mapsURL); }, 5000)) << "the browser closed the tab";
    EXPECT_TRUE(browserHasURL(2104, searchURL));
    EXPECT_TRUE(previews->isDrawerShowing()) << "closing a tab keeps the drawer";
    ASSERT_TRUE(settleUntil([&] { return section() && section()->cards().size() == 1 && section()->recentlyClosedList(); }, 5000))
        << "cards " << (section() ? section()->cards().size() : -1) << ", closed "
        << (section() ? section()->values().recentlyClosed.items.size() : -1) << ", list height "
        << (section() ? section()->values().listHeight : -1) << ", natural " << (section() ? section()->values().naturalListHeight : -1)
        << ", section " << (section() ? section()->height() : -1) << ", store " << BrowserClosedTabStore::shared()->entries().size();
    const auto& closed = section()->values().recentlyClosed.items;
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first().url, mapsURL);
    EXPECT_FALSE(section()->recentlyClosedList()->rows().isEmpty());
    EXPECT_GT(section()->frameReconcileRequests(), 0) << "the drawer re-fits as cards and the list change";
}

TEST_F(WebShortcutPreviewOnX11, CloseAllTabsClosesEachTabOfTheSiteAndLeavesTheOthers)
{
    const std::optional<ShortcutItem> google = shortcut(QuaymarkDefaults::googleShortcutID());
    ASSERT_TRUE(google.has_value());
    const auto* browser = desktop->browserWindowFor(2104);
    ASSERT_NE(browser, nullptr);
    QStringList others;
    for (const auto& tab : browser->tabs)
        if (tab.url != mapsURL && tab.url != searchURL)
            others << tab.url;
    ASSERT_FALSE(others.isEmpty()) << "the window holds other sites' tabs too";
    hover(*google);
    ASSERT_TRUE(settleUntil([&] { return section() && section()->cards().size() == 2; }));
    auto* closeAll = section()->findChild<HorizontalAppHoverActionsCard*>(QStringLiteral("webShortcutCloseAll"));
    ASSERT_NE(closeAll, nullptr);
    const int beeps = desktop->beepCount();
    ASSERT_TRUE(user.clickOn(closeAll, closeAll->actionFrame(0).center().toPoint())) << "the click reached Close All Tabs";
    ASSERT_TRUE(settleUntil([&] { return !browserHasURL(2104, mapsURL) && !browserHasURL(2104, searchURL); }, 5000))
        << "both of the site's tabs closed in the browser";
    QStringList left;
    for (const auto& tab : desktop->browserWindowFor(2104)->tabs)
        left << tab.url;
    EXPECT_EQ(left, others) << "the other sites' tabs stay, in their order";
    EXPECT_EQ(desktop->beepCount(), beeps);
}

TEST_F(WebShortcutPreviewOnX11, ASiteWithoutOpenTabsOffersTheIconCardThatOpensIt)
{
    const ShortcutItem harbour = addWebShortcut("Harbour", "harbour.example.net/tides");
    hover(harbour);
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && section() && section()->iconCard(); }));
    WebShortcutPreviewSection* shown = section();
    EXPECT_TRUE(shown->cards().isEmpty());
    EXPECT_EQ(shown->closeAllTabsAction(), std::nullopt);
    EXPECT_EQ(shown->enablePreviewBar(), nullptr) << "every demo browser is readable";
    EXPECT_DOUBLE_EQ(shown->values().height, 186 + shown->values().listHeight);
    OpenedURLCatcher opened(QStringLiteral("https"));
    PreviewEmptyIconCard* icon = shown->iconCard();
    ASSERT_TRUE(user.clickOn(icon, icon->rect().center())) << "the click reached the icon card";
    ASSERT_TRUE(settleUntil([&] { return !opened.urls.isEmpty(); })) << "the site opens in the desktop's browser";
    EXPECT_EQ(opened.urls.first(), QUrl("https://harbour.example.net/tides"));
    EXPECT_TRUE(settleUntil([&] { return !previews->isDrawerShowing(); }));
}

// The pointer resting on the panel's own shortcut button, with the running applications shown
// (the dock row) and hidden (the shortcuts' own grid): the drawer shows the web or link preview
// beside the panel, on the screen, as tall as its content.
class ShortcutButtonPreviewStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as WebShortcutPreviewStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
    }
    void start(bool showRunningApps)
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.displays = std::make_shared<platform::QtDisplays>();
        link.id = QUuid::createUuid();
        link.title = QStringLiteral("Harbour mail");
        link.value = QStringLiteral("mailto:harbour@example.net");
        link.kind = ShortcutKind::scheme;
        link.symbolName = QStringLiteral("envelope");
        {
            QuaymarkConfigurationStore saved(dir.filePath("data/configuration.json"));
            saved.updateConfiguration([&](QuaymarkConfiguration& c) {
                c.appSettings.showRunningApps = showRunningApps;
                c.appSettings.shortcuts << link;
            });
            ASSERT_TRUE(saved.flush());
        }
        // The panel's views read the program's shared configuration.
        QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
        sharedShowedRunningApps = shared.configuration().appSettings.showRunningApps;
        shared.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = showRunningApps; });
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
        ASSERT_TRUE(settleUntil([&] { return panel.isShown(); }));
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
        PanelView* view = delegate->panelView();
        ASSERT_NE(view, nullptr);
        widget = qobject_cast<ShortcutsWidgetView*>(view->shortcutsWidget());
        ASSERT_NE(widget, nullptr);
        ASSERT_EQ(widget->isDockRowMode(), showRunningApps);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        if (sharedShowedRunningApps)
            QuaymarkConfigurationStore::shared().updateConfiguration(
                [&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = *sharedShowedRunningApps; });
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done, int rounds = 600)
    {
        for (int i = 0; i < rounds && !done(); ++i) {
            settle(20ms);
            QThread::msleep(2);
        }
        return done();
    }
    QWidget* drawerWindow() const { return dynamic_cast<QWidget*>(previews->drawer().panel()); }
    WindowPreviewDrawerView* drawerView() const
    {
        QWidget* window = drawerWindow();
        return window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
    }

    std::optional<bool> sharedShowedRunningApps;
    ShortcutItem link;
    WindowPreviewDrawerController* previews = nullptr;
    ShortcutsWidgetView* widget = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

struct ButtonPreviewCase {
    const char* what;
    bool showRunningApps;
    bool web; // the demo's Google shortcut; otherwise a mail link
};

class ShortcutButtonPreviewOnX11 : public ShortcutButtonPreviewStartup, public ::testing::WithParamInterface<ButtonPreviewCase> {};

TEST_P(ShortcutButtonPreviewOnX11, RestingOnTheButtonShowsThePreviewBesideThePanelOnTheScreen)
{
    const ButtonPreviewCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.showRunningApps));
    const QUuid id = c.web ? QuaymarkDefaults::googleShortcutID() : link.id;
    ShortcutButton* button = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        button = widget->button(id);
        return button && button->isVisible() && button->window()->isVisible();
    }));
    ASSERT_NO_FATAL_FAILURE(restOnButton(user, *desktop, button));
    const auto content = [&]() -> QWidget* {
        WindowPreviewDrawerView* view = drawerView();
        return !view ? nullptr : c.web ? view->webContent() : view->linkContent();
    };
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && content() && drawerWindow()->isVisible(); }))
        << "showing " << previews->isDrawerShowing();
    // Let the content settle its size and the drawer fit it.
    for (int i = 0; i < 20; ++i)
        settle(20ms);
    const QRect window = drawerWindow()->frameGeometry();
    const QRect screen = button->screen()->geometry();
    const QRect icon(button->mapToGlobal(button->iconFrame().topLeft().toPoint()), button->iconFrame().size().toSize());
    EXPECT_TRUE(screen.contains(window)) << "drawer " << window.x() << "," << window.y() << " " << window.width() << "x"
                                         << window.height() << " on " << screen.width() << "x" << screen.height();
    EXPECT_GE(window.width(), 260);
    EXPECT_GT(window.height(), 100) << "as tall as its content";
    if (auto* web = qobject_cast<WebShortcutPreviewSection*>(content())) {
        EXPECT_GE(window.height(), int(web->values().height));
    }
    EXPECT_GE(window.left(), icon.right()) << "beside the panel";

}

INSTANTIATE_TEST_SUITE_P(BothPanelModes, ShortcutButtonPreviewOnX11,
                         ::testing::Values(ButtonPreviewCase{"web, running applications shown", true, true},
                                           ButtonPreviewCase{"web, running applications hidden", false, true},
                                           ButtonPreviewCase{"link, running applications shown", true, false},
                                           ButtonPreviewCase{"link, running applications hidden", false, false}),
                         [](const ::testing::TestParamInfo<ButtonPreviewCase>& info) {
                             return std::string(info.param.web ? "Web" : "Link")
                                    + (info.param.showRunningApps ? "WithRunningApps" : "WithoutRunningApps");
                         });

} // namespace web_shortcut_preview_startup_tests
} // namespace quaymark
