#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarControls.hpp"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

using namespace quaymark;
using namespace quaymark::testing;
using namespace std::chrono_literals;

namespace {

void sendToolbarMouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    const QPointF global = widget->mapToGlobal(QPointF(local));
    QMouseEvent event(type, QPointF(local), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What the pointer reaches over a control: its item drag layer when it carries one.
QWidget* pointerTarget(QWidget* widget)
{
    auto* host = widget->findChild<NativeItemDragHostView*>(QString(), Qt::FindDirectChildrenOnly);
    return host ? static_cast<QWidget*>(host) : widget;
}

void clickToolbarWidget(QWidget* control)
{
    QWidget* widget = pointerTarget(control);
    const QPoint centre = widget->rect().center();
    sendToolbarMouse(widget, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    sendToolbarMouse(widget, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

void hoverToolbarWidget(QWidget* widget, bool enter)
{
    if (enter) {
        QEnterEvent event(QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), widget->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
}

// A toolbar over the fixture's model, with a navigator, spy and page transition of its own.
class VerticalListToolbarTest : public RunningAppsViewFixture {
protected:
    void SetUp() override
    {
        RunningAppsViewFixture::SetUp();
        // Two Terminal windows and one Safari window, all with rows.
        state.apps[2].windows.append(makeWindow(132, 13, QStringLiteral("logs")));
        state.apps[2].windows.last().bundleIdentifier = QStringLiteral("com.apple.Terminal");
        PanelListNavigator::Environment environment;
        environment.scheduler = &state.timers;
        environment.runtimeStore = &runtime;
        environment.configuration = store.get();
        environment.notifications = &notifications;
        environment.pageTransition = &transition;
        environment.scrollSpy = &spy;
        environment.background = [](std::function<void()> work) { work(); };
        navigator = std::make_unique<PanelListNavigator>(std::move(environment));
        // Every window has tab rows, so each is a group with content.
        RunningAppsListContent content;
        content.hasVisibleGenericTabs = [](const WindowInfo&) { return true; };
        model.setContent(content);
        feed();
        BrowserClosedTabStore::Dependencies closedDeps;
        closedDeps.scheduler = &state.timers;
        closedDeps.runtime = &runtime;
        closedTabs = std::make_unique<BrowserClosedTabStore>(std::move(closedDeps));
        BrowserClosedTabStore::installShared(closedTabs.get());
        toolbar = new VerticalListToolbar(&model, &state, state.timers, *navigator, &root);
        // The segment drags on the test's clock, without motion: a drop lands or flies back at once.
        IconDragEnvironment icons;
        icons.scheduler = &state.timers;
        icons.motionAllowed = [] { return false; };
        iconDrags = std::make_unique<IconDragController>(std::move(icons));
        toolbar->setIconDragController(iconDrags.get());
        toolbar->setOrderSaver([this](const QList<PanelListGroup>& groups) { saved.append(VerticalListToolbarRules::ids(groups)); });
        toolbar->setModeSwitcher([this](const QString& mode, bool) { navigator->switchMode(mode, 3); });
        toolbar->setGeometry(0, 0, 280, VerticalListToolbar::barHeight);
        root.move(2000, 2000);
        root.show();
        QCoreApplication::processEvents();
        // Whatever the offscreen pointer entered on show, the tests start with it away.
        hoverToolbarWidget(toolbar, false);
        state.timers.advance(1s);
    }
    void TearDown() override
    {
        iconDrags->cancelImmediately();
        delete toolbar;
        iconDrags.reset();
        IconDragController::setDragging(false);
        navigator.reset();
        closedTabs.reset();
    }
    // A Safari tab closed: two complete inventories, the second without it.
    void closeSafariTab()
    {
        const QString safari = QStringLiteral("com.apple.Safari");
        const BrowserOpenTab kept{safari, QStringLiteral("https://kept.example/"), QStringLiteral("Kept"), {}};
        const BrowserOpenTab gone{safari, QStringLiteral("https://gone.example/"), QStringLiteral("Gone"), {}};
        closedTabs->noteOpenTabs({kept, gone}, {safari}, state.timers.clock().now());
        closedTabs->noteOpenTabs({kept}, {safari}, state.timers.clock().now());
    }

    void settle()
    {
        state.timers.advance(1s);
        QCoreApplication::processEvents();
    }

    QStringList contentIDs() const
    {
        QStringList ids;
        for (const auto& group : model.groups())
            if (group.hasContent)
                ids.append(group.id);
        return ids;
    }

    void openTray()
    {
        hoverToolbarWidget(toolbar, true);
        ASSERT_NE(toolbar->filterButton(), nullptr);
        hoverToolbarWidget(toolbar->filterButton(), true);
        settle();
        ASSERT_NE(toolbar->tray(), nullptr);
    }

    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    NotificationCenter notifications;
    PanelPageTransition transition{state.timers};
    PanelListScrollSpy spy;
    std::unique_ptr<PanelListNavigator> navigator;
    std::unique_ptr<BrowserClosedTabStore> closedTabs;
    VerticalListToolbar* toolbar = nullptr;
    std::unique_ptr<IconDragController> iconDrags;
    QList<QStringList> saved;
};

} // namespace

TEST_F(VerticalListToolbarTest, ShowsOnlyTheDotsUntilHoveredAndNothingWithoutApplications)
{
    ASSERT_GE(contentIDs().size(), 2);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(toolbar->height(), 30);
    EXPECT_TRUE(toolbar->pageDots()->isVisible());
    EXPECT_EQ(toolbar->closedButton(), nullptr);
    EXPECT_EQ(toolbar->filterButton(), nullptr);

    hoverToolbarWidget(toolbar, true);
    settle();
    ASSERT_NE(toolbar->closedButton(), nullptr);
    ASSERT_NE(toolbar->filterButton(), nullptr);
    EXPECT_TRUE(toolbar->closedButton()->isVisible());
    EXPECT_EQ(toolbar->filterButton()->geometry(), QRect(280 - 26, 0, 26, 30));
    EXPECT_EQ(toolbar->closedButton()->geometry(), QRect(0, 0, 26, 30));

    state.apps.clear();
    feed();
    EXPECT_FALSE(toolbar->isVisible());
}

TEST_F(VerticalListToolbarTest, FilterHoverOpensTheTrayAndASegmentFiltersTheTimeList)
{
    ASSERT_EQ(navigator->mode(), PanelListNavigator::timeMode);
    ASSERT_NO_FATAL_FAILURE(openTray());
    const QStringList ids = contentIDs();
    const auto segments = toolbar->traySegments();
    ASSERT_EQ(segments.size(), ids.size());
    ASSERT_NE(toolbar->allSegment(), nullptr);
    EXPECT_TRUE(toolbar->allSegment()->isCurrent());
    EXPECT_EQ(toolbar->trayScroll()->width(), int(ids.size() + 1) * 26);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i]->id(), ids[i]);
        EXPECT_EQ(segments[i]->size(), QSize(26, 30));
        EXPECT_EQ(segments[i]->x(), int(i) * 26);
    }

    clickToolbarWidget(segments[1]);
    EXPECT_EQ(navigator->timeFilterGroupID(), ids[1]);
    EXPECT_EQ(toolbar->tray(), nullptr) << "a selection closes the tray";
    ASSERT_NE(toolbar->filterButton(), nullptr) << "the active filter keeps the filter button";
    EXPECT_TRUE(toolbar->filterButton()->isAccented());

    ASSERT_NO_FATAL_FAILURE(openTray());
    EXPECT_TRUE(toolbar->traySegments()[1]->isCurrent());
    clickToolbarWidget(toolbar->traySegments()[1]);
    EXPECT_EQ(navigator->timeFilterGroupID(), std::nullopt) << "the current segment clears the filter";

    navigator->setTimeFilterGroupID(ids[0]);
    ASSERT_NO_FATAL_FAILURE(openTray());
    clickToolbarWidget(toolbar->allSegment());
    EXPECT_EQ(navigator->timeFilterGroupID(), std::nullopt);
}

TEST_F(VerticalListToolbarTest, EachSegmentCarriesItsGroupsMenuForTheGroupsWindow)
{
    state.segmentMenus.clear();
    ASSERT_NO_FATAL_FAILURE(openTray());
    QList<std::pair<QString, std::optional<quint32>>> expected;
    for (const auto& group : model.groups())
        if (group.hasContent) {
            ASSERT_TRUE(group.window.has_value());
            expected.append({group.appID, group.window->id});
        }
    ASSERT_GE(expected.size(), 3);
    ASSERT_GE(state.segmentMenus.size(), expected.size());
    EXPECT_EQ(state.segmentMenus.mid(state.segmentMenus.size() - expected.size()), expected);
}

TEST_F(VerticalListToolbarTest, TheOpenTrayFillsNothingBehindItsSegments)
{
    ASSERT_NO_FATAL_FAILURE(openTray());
    settle();
    QScrollArea* scroll = toolbar->trayScroll();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->widget(), nullptr);
    EXPECT_FALSE(scroll->widget()->autoFillBackground());
    // Drawn over a clear surface, the segments' row shows the tray's capsule alone, as the
    // capsule's rim beside it does.
    QImage image(toolbar->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    toolbar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPoint origin = scroll->mapTo(toolbar, QPoint(0, 0));
    const int middle = origin.y() + scroll->height() / 2;
    const QColor rim = image.pixelColor(origin.x() - 2, middle);
    ASSERT_GT(rim.alpha(), 0) << "the capsule is drawn";
    for (const int x : {origin.x() + 1, origin.x() + scroll->width() - 2}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.pixelColor(x, middle), rim);
    }
}

TEST_F(VerticalListToolbarTest, LeavingCollapsesTheTrayAfterAQuarterSecond)
{
    ASSERT_NO_FATAL_FAILURE(openTray());
    hoverToolbarWidget(toolbar, false);
    state.timers.advance(200ms);
    EXPECT_NE(toolbar->tray(), nullptr);
    state.timers.advance(50ms);
    EXPECT_EQ(toolbar->tray(), nullptr);
    settle();
    EXPECT_FALSE(toolbar->findChild<QScrollArea*>()->parentWidget()->isVisible()) << "faded out and hidden";
}

TEST_F(VerticalListToolbarTest, InAppModeASegmentScrollsToItsGroup)
{
    navigator->switchMode(PanelListNavigator::appMode, 3);
    settle();
    toolbar->toolbarState().openBarTray();
    settle();
    ASSERT_NE(toolbar->tray(), nullptr);
    EXPECT_EQ(toolbar->allSegment(), nullptr) << "no All segment in app mode";
    const auto segments = toolbar->traySegments();
    ASSERT_GE(segments.size(), 2);
    EXPECT_TRUE(segments[0]->isCurrent()) << "without a pinned header the first group is current";
    clickToolbarWidget(segments[1]);
    EXPECT_EQ(spy.pendingGroupID(), segments[1]->id()) << "no header measured yet: the scroll waits for it";
    EXPECT_EQ(navigator->timeFilterGroupID(), std::nullopt);
}

TEST_F(VerticalListToolbarTest, ASegmentDragFloatsItsIconAndSavesTheOrderWhereItLandsOrFliesBack)
{
    struct Case {
        const char* name;
        bool releaseOverThePanel;
    };
    for (const Case c : {Case{"released over the panel", true}, Case{"released away from it", false}}) {
        SCOPED_TRACE(c.name);
        saved.clear();
        ASSERT_NO_FATAL_FAILURE(openTray());
        const QStringList before = contentIDs();
        auto segments = toolbar->traySegments();
        // The first content group: pulled 5 points, then past the end of the row.
        VerticalListBarSegment* first = segments.first();
        QWidget* layer = pointerTarget(first);
        ASSERT_NE(layer, first) << "the segment carries the item drag layer";
        const QString dragged = first->id();
        sendToolbarMouse(layer, QEvent::MouseButtonPress, QPoint(13, 15), Qt::LeftButton, Qt::LeftButton);
        sendToolbarMouse(layer, QEvent::MouseMove, QPoint(18, 15), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(iconDrags->session.has_value()) << "the drag runs on the icon drag controller";
        EXPECT_EQ(iconDrags->session->item, (IconDragItem{IconDragItem::Kind::reorder, dragged}));
        EXPECT_TRUE(IconDragController::isDragging());
        ASSERT_NE(iconDrags->window(), nullptr);
        EXPECT_TRUE(iconDrags->window()->isVisible()) << "the segment's icon floats";
        ASSERT_EQ(toolbar->toolbarState().draggedBarGroupID(), dragged);
        EXPECT_TRUE(first->look()->isHidden()) << "the floating icon stands in for it";
        hoverToolbarWidget(toolbar, false);
        state.timers.advance(1s);
        EXPECT_NE(toolbar->tray(), nullptr) << "the drag keeps the tray open";

        sendToolbarMouse(layer, QEvent::MouseMove, QPoint(int(segments.size()) * 26 + 20, 15), Qt::NoButton,
                         Qt::LeftButton);
        const auto draft = toolbar->toolbarState().barOrderDraft();
        ASSERT_TRUE(draft);
        EXPECT_NE(*draft, before) << "the dragged group moved";
        EXPECT_EQ(draft->last(), dragged);
        EXPECT_TRUE(saved.isEmpty()) << "nothing saved before the release";

        const QPoint release = c.releaseOverThePanel ? layer->mapFrom(toolbar, QPoint(toolbar->width() - 40, 15))
                                                     : layer->mapFrom(&root, QPoint(root.width() + 300, 15));
        sendToolbarMouse(layer, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
        settle();
        EXPECT_FALSE(IconDragController::isDragging());
        EXPECT_FALSE(iconDrags->session.has_value());
        if (c.releaseOverThePanel) {
            // The whole order is saved, the groups without rows after the dragged ones.
            ASSERT_EQ(saved.size(), 1);
            EXPECT_EQ(saved.first().mid(0, draft->size()), *draft);
            EXPECT_EQ(saved.first().size(), model.groups().size());
        } else {
            EXPECT_TRUE(saved.isEmpty()) << "the icon flew back";
        }
        EXPECT_FALSE(toolbar->toolbarState().draggedBarGroupID());
        EXPECT_FALSE(toolbar->toolbarState().barOrderDraft());
        EXPECT_FALSE(static_cast<NativeItemDragHostView*>(layer)->isPressed()) << "the press ended with the drag";
        EXPECT_FALSE(first->look()->isHidden());
        toolbar->toolbarState().closeBarTray();
        settle();
    }
}

TEST_F(VerticalListToolbarTest, AClosedTabPulsesTheClosedButtonWhichOpensTheClosedPage)
{
    int pulses = 0;
    QObject::connect(navigator.get(), &PanelListNavigator::closedPulseChanged, [&] { ++pulses; });
    state.apps[2].windows.removeLast();
    feed();
    EXPECT_EQ(pulses, 0) << "a window that left the list is no closed tab";
    closeSafariTab();
    EXPECT_EQ(pulses, 1);
    ASSERT_NE(toolbar->closedButton(), nullptr) << "the pulse shows the button without hover";
    EXPECT_TRUE(toolbar->toolbarState().isClosedPulseBouncing());
    state.timers.advance(140ms);
    EXPECT_FALSE(toolbar->toolbarState().isClosedPulseBouncing());
    state.timers.advance(1500ms);
    settle();
    EXPECT_EQ(toolbar->closedButton(), nullptr);

    hoverToolbarWidget(toolbar, true);
    ASSERT_NE(toolbar->closedButton(), nullptr);
    EXPECT_EQ(toolbar->closedButton()->iconName(), QStringLiteral("arrow.uturn.forward"));
    clickToolbarWidget(toolbar->closedButton());
    settle();
    ASSERT_TRUE(navigator->isShowingClosed());
    EXPECT_TRUE(toolbar->title()->isVisible());
    EXPECT_FALSE(toolbar->pageDots()->isVisible());
    ASSERT_NE(toolbar->closedButton(), nullptr) << "the back button";
    EXPECT_EQ(toolbar->closedButton()->iconName(), QStringLiteral("chevron.left"));
    EXPECT_EQ(toolbar->layoutNow().closedOptions.size(), 1);
    EXPECT_EQ(toolbar->filterButton(), nullptr) << "one source application: no filter";

    clickToolbarWidget(toolbar->closedButton());
    settle();
    EXPECT_FALSE(navigator->isShowingClosed());
}

TEST_F(VerticalListToolbarTest, AGroupWithoutRowsActivatesItsWindowOrTheApplication)
{
    PanelListGroup group;
    group.id = QStringLiteral("w:x");
    group.appID = state.apps[2].id;
    group.window = state.apps[2].windows.first();
    toolbar->selectBarGroup(group);
    EXPECT_EQ(state.activatedWindows, (QList<quint32>{131}));
    EXPECT_TRUE(state.activationSteps.isEmpty()) << "a window is raised without putting the panel away";
    group.window.reset();
    toolbar->selectBarGroup(group);
    EXPECT_EQ(state.activatedApps, (QStringList{state.apps[2].id}));
    EXPECT_EQ(state.activationSteps, (QStringList{QStringLiteral("prepare"), QStringLiteral("activate ") + state.apps[2].id}))
        << "a centred panel and its drawers go away before the application comes forward";
}

TEST_F(VerticalListToolbarTest, PageDotsSwitchTheModeAndMarkTheCurrentOne)
{
    VerticalListPageDots* dots = toolbar->pageDots();
    EXPECT_EQ(dots->size(), QSize(34, 20));
    EXPECT_DOUBLE_EQ(dots->dotOpacity(0), 0.7);
    EXPECT_DOUBLE_EQ(dots->dotOpacity(1), 0.35);
    const QPoint appDot = dots->dotRect(1).center();
    sendToolbarMouse(dots, QEvent::MouseButtonPress, appDot, Qt::LeftButton, Qt::LeftButton);
    sendToolbarMouse(dots, QEvent::MouseButtonRelease, appDot, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(navigator->mode(), PanelListNavigator::appMode);
    EXPECT_FALSE(dots->isTimeMode());
    EXPECT_DOUBLE_EQ(dots->dotOpacity(1), 0.7);
}

// A mouse user turns the page with the wheel over the dots: a notch down to the app page, a notch
// up back to the time page; a touchpad's small steps add up to a notch.
TEST_F(VerticalListToolbarTest, TheWheelOverThePageDotsTurnsThePage)
{
    VerticalListPageDots* dots = toolbar->pageDots();
    const QPointF at = dots->rect().center();
    const auto wheel = [&](QPoint angle) {
        QWheelEvent event(at, dots->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dots, &event);
    };
    ASSERT_TRUE(dots->isTimeMode());
    wheel(QPoint(0, -120));
    EXPECT_EQ(navigator->mode(), PanelListNavigator::appMode);
    EXPECT_FALSE(dots->isTimeMode());
    wheel(QPoint(0, -120));
    EXPECT_FALSE(dots->isTimeMode()) << "already on the last page";
    for (int step = 0; step < 3; ++step)
        wheel(QPoint(0, 30));
    EXPECT_FALSE(dots->isTimeMode()) << "three small steps are less than a notch";
    wheel(QPoint(0, 30));
    EXPECT_TRUE(dots->isTimeMode());
    EXPECT_NE(navigator->mode(), PanelListNavigator::appMode);
    wheel(QPoint(120, 0));
    EXPECT_FALSE(dots->isTimeMode()) << "a sideways notch turns it as well";
}

TEST_F(VerticalListToolbarTest, TheAllIconIsTheBundledResource)
{
    EXPECT_FALSE(verticalListAllGroupsIcon().isNull());
}

// An application icon whose artwork fills its middle 70 %, as icons leave a margin round theirs.
TEST(VerticalListBarSegmentIcon, AnApplicationsArtworkFillsTheCircleAsA21PointIconAtItsVisibleScale)
{
    QPixmap icon(100, 100);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.fillRect(QRect(15, 15, 70, 70), Qt::red);
    }
    const auto paint = [&](bool application) {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        VerticalListBarSegment::paintCircularIcon(painter, QRectF(11, 11, 18, 18), icon, false, application);
        return image;
    };
    // Centre 20: drawn 21 x 1.22 = 25.6 across, the artwork reaches 8.97 from it, the circle 9.
    const QImage application = paint(true);
    EXPECT_GT(qAlpha(application.pixel(28, 20)), 200) << "the artwork reaches the circle's edge";
    EXPECT_GT(qAlpha(application.pixel(20, 11)), 200);
    EXPECT_EQ(qAlpha(application.pixel(12, 12)), 0) << "clipped to the circle";
    // The "All" artwork is drawn as it stands: 18 across, its middle 70 % reaching 6.3 from the centre.
    const QImage plain = paint(false);
    EXPECT_LT(qAlpha(plain.pixel(28, 20)), 30);
    EXPECT_GT(qAlpha(plain.pixel(25, 20)), 200);
}
