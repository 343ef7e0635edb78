#include "Views/RunningAppsList/Groups/PanelGroupLayer.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;
using namespace std::chrono_literals;

namespace {

// The scroll spy as the list will have it: the selected group is the one whose header has passed
// the top of the visible list, none at the list's top.
class GroupDragTestSpy final : public PanelScrollSpyLink {
public:
    std::optional<QString> selected;
    QStringList scrolledTo;
    int pendingCleared = 0;

    std::optional<QString> selectedGroupID() const override { return selected; }
    void scrollToGroup(const QString& groupID) override { scrolledTo.append(groupID); }
    void clearPendingGroup() override { ++pendingCleared; }

    void select(std::optional<QString> id)
    {
        if (id == selected)
            return;
        selected = std::move(id);
        Q_EMIT selectedGroupIDChanged();
    }
};

void sendGroupDragMouse(QWidget* widget, QEvent::Type type, const QPointF& global, Qt::MouseButton button,
                        Qt::MouseButtons buttons)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The list of Chrome (two windows with tabs) and Safari (one window with tabs) in a 300 x 500
// area, with the group layer over it and a configuration store of its own.
class GroupDragFixture : public RunningAppsViewFixture {
protected:
    void SetUp() override
    {
        RunningAppsViewFixture::SetUp();
        state.apps = {makeApp(QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome"), 21,
                              {makeWindow(201, 21, QStringLiteral("One")), makeWindow(202, 21, QStringLiteral("Two"))}),
                      makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 11,
                              {makeWindow(101, 11, QStringLiteral("Start"))}),
                      makeApp(QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal"), 13, {})};
        RunningAppsListContent content;
        content.chromeTabs = [](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
            if (window.ownerPID != 21)
                return std::nullopt;
            ChromeWindowTabsInfo tabs;
            tabs.chromeWindowID = QString::number(window.id);
            tabs.tabs.append(ChromeTabInfo{});
            return tabs;
        };
        content.hasVisibleGenericTabs = [](const WindowInfo& window) { return window.ownerPID == 11; };
        model.setContent(content);
        feed();

        area = new QScrollArea(&root);
        area->setWidgetResizable(true);
        area->setGeometry(0, 0, 300, 500);
        auto* holder = new QWidget(area->viewport());
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(5, 0, 5, 0);
        list = new RunningAppsVerticalList(&model, &state, holder);
        column->addWidget(list);
        column->addStretch(1);
        area->setWidget(holder);
        layer = std::make_unique<PanelGroupLayer>(&root, &model, state.timers, &notifications);
        layer->setScrollSpy(&spy);
        layer->attach(area, list, 5);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        layer.reset();
        QuaymarkMotion::setPanelAnimationEnabledProvider({});
    }

    // The model reads the orders as the panel does after the store changed.
    void feedSavedOrders()
    {
        verticalOrder = store->configuration().runningApps.verticalOrder;
        RunningAppsListInputs inputs = model.inputs();
        inputs.verticalOrder = verticalOrder;
        inputs.windowOrder = VerticalWindowOrder(store->configuration().runningApps.windowOrder);
        model.setInputs(inputs);
    }
    QString appID(int index) const { return state.apps[index].id; }
    QPointF globalInSpace(double y) const { return layer->overlay()->mapToGlobal(QPointF(40, y)); }

    // Presses a header's label, moves to each Y of the list area in turn, and releases.
    void dragHeader(const QString& groupID, const QList<double>& ys)
    {
        PanelGroupHeader* header = list->groupHeader(groupID);
        ASSERT_NE(header, nullptr) << groupID.toStdString();
        QWidget* label = header->label();
        const QPointF start = label->mapToGlobal(QPointF(label->rect().center()));
        sendGroupDragMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (double y : ys)
            sendGroupDragMouse(label, QEvent::MouseMove, globalInSpace(y), Qt::NoButton, Qt::LeftButton);
        const QPointF end = ys.isEmpty() ? start : globalInSpace(ys.last());
        sendGroupDragMouse(label, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    QStringList savedAppOrder() const
    {
        return store->value(QStringLiteral("Quaymark.verticalRunningAppOrder.v1"), QString())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QList<VerticalWindowOrderKey> savedWindowOrder() const
    {
        return VerticalWindowOrder::fromRawValue(store->value(QStringLiteral("Quaymark.verticalWindowOrder.v1"), QString()))
            .keys;
    }

    NotificationCenter notifications;
    GroupDragTestSpy spy;
    QScrollArea* area = nullptr;
    RunningAppsVerticalList* list = nullptr;
    std::unique_ptr<PanelGroupLayer> layer;
};

TEST_F(GroupDragFixture, DraggingAGroupToTheTopSlotStoresTheNewOrderAndScrollsToItAfterSettling)
{
    ASSERT_LT(list->rowIDs().indexOf(appID(0)), list->rowIDs().indexOf(appID(1)));
    PanelGroupHeader* safari = list->groupHeader(QStringLiteral("w:window:101"));
    ASSERT_NE(safari, nullptr);
    const double startY = layer->drag().yInSpace(safari->label()->mapToGlobal(QPointF(safari->label()->rect().center())));
    const double stackTop = std::max(std::min(500.0 - 8 - 86, startY - 60 - 13), 8.0);

    // Up to the first slot: the Safari block jumps above Chrome's two groups.
    dragHeader(QStringLiteral("w:window:101"), {startY - 5, stackTop + 15});
    EXPECT_EQ(spy.pendingCleared, 1);
    ASSERT_TRUE(layer->reorder().session());
    EXPECT_TRUE(layer->reorder().session()->isSettling);
    EXPECT_EQ(layer->reorder().session()->order,
              (QStringList{QStringLiteral("w:window:101"), QStringLiteral("w:201"), QStringLiteral("w:202")}));

    // Read back from the store: Safari before Chrome, Terminal (no group) kept after them; Chrome's
    // two windows in their order.
    EXPECT_EQ(savedAppOrder(), (QStringList{appID(1), appID(0), appID(2)}));
    EXPECT_EQ(savedWindowOrder(), (QList<VerticalWindowOrderKey>{{appID(0), 21, 201}, {appID(0), 21, 202}}));
    feedSavedOrders();
    EXPECT_EQ(list->rowIDs().mid(0, 2), (QStringList{appID(1), appID(0)}));

    // 0.30 s later the list scrolls to the dragged group and the overlay goes.
    state.timers.advance(299ms);
    EXPECT_TRUE(spy.scrolledTo.isEmpty());
    state.timers.advance(1ms);
    EXPECT_EQ(spy.scrolledTo, QStringList{QStringLiteral("w:window:101")});
    EXPECT_FALSE(layer->reorder().session());
}

TEST_F(GroupDragFixture, ReorderingTheWindowsOfOneBrowserStoresOnlyItsWindowOrder)
{
    store->set(QStringList{appID(0), appID(1), appID(2)}.join(QLatin1Char('\n')),
               QStringLiteral("Quaymark.verticalRunningAppOrder.v1"));
    feedSavedOrders();
    PanelGroupHeader* first = list->groupHeader(QStringLiteral("w:201"));
    ASSERT_NE(first, nullptr);
    const double startY = layer->drag().yInSpace(first->label()->mapToGlobal(QPointF(first->label()->rect().center())));
    const double stackTop = std::max(std::min(500.0 - 8 - 86, startY - 13), 8.0);
    dragHeader(QStringLiteral("w:201"), {stackTop + 45});
    EXPECT_EQ(savedWindowOrder(), (QList<VerticalWindowOrderKey>{{appID(0), 21, 202}, {appID(0), 21, 201}}));
    EXPECT_EQ(savedAppOrder(), (QStringList{appID(0), appID(1), appID(2)})) << "the application order is unchanged";
    feedSavedOrders();
    EXPECT_EQ(list->row(appID(0))->sectionIDs(), (QStringList{QStringLiteral("w:202"), QStringLiteral("w:201")}));
}

TEST_F(GroupDragFixture, ADragKeepsGoingWhenTheListRebuildsTheHeaderUnderThePointer)
{
    PanelGroupHeader* header = list->groupHeader(QStringLiteral("w:201"));
    ASSERT_NE(header, nullptr);
    QWidget* label = header->label();
    const QPointF start = label->mapToGlobal(QPointF(label->rect().center()));
    const double startY = layer->drag().yInSpace(start);
    sendGroupDragMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendGroupDragMouse(label, QEvent::MouseMove, start + QPointF(0, 5), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(layer->reorder().session());

    // A tab title changes the window's title: Chrome's sections, headers included, are made again.
    QPointer<PanelGroupHeader> old = header;
    state.apps[0].windows[0].title = QStringLiteral("One, renamed");
    feed();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(old.isNull());

    // The pointer goes on over whatever is under it and is released there: Safari's slot is the last.
    const double stackTop = layer->reorder().session()->stackTop;
    ASSERT_LT(startY, stackTop + 30);
    sendGroupDragMouse(list, QEvent::MouseMove, globalInSpace(stackTop + 75), Qt::NoButton, Qt::LeftButton);
    sendGroupDragMouse(list, QEvent::MouseButtonRelease, globalInSpace(stackTop + 75), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(savedAppOrder(), (QStringList{appID(1), appID(0), appID(2)}));
    EXPECT_FALSE(layer->drag().isTracking());
}

TEST_F(GroupDragFixture, WhenThePanelHidesMidDragTheRestOfThePointersWayStartsNothing)
{
    PanelGroupHeader* header = list->groupHeader(QStringLiteral("w:201"));
    ASSERT_NE(header, nullptr);
    QWidget* label = header->label();
    const QPointF start = label->mapToGlobal(QPointF(label->rect().center()));
    sendGroupDragMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendGroupDragMouse(label, QEvent::MouseMove, start + QPointF(0, 5), Qt::NoButton, Qt::LeftButton);
    const double stackTop = layer->reorder().session()->stackTop;
    sendGroupDragMouse(label, QEvent::MouseMove, globalInSpace(stackTop + 75), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(layer->reorder().session()->order.first(), QStringLiteral("w:window:101"));

    notifications.post(PanelController::didHideNotification);
    EXPECT_FALSE(layer->reorder().session());
    EXPECT_FALSE(layer->drag().isTracking());
    sendGroupDragMouse(label, QEvent::MouseMove, globalInSpace(stackTop + 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(layer->reorder().session()) << "the pointer still held starts no second drag";
    sendGroupDragMouse(label, QEvent::MouseButtonRelease, globalInSpace(stackTop + 10), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    state.timers.advance(1s);
    EXPECT_TRUE(savedAppOrder().isEmpty());
    EXPECT_TRUE(spy.scrolledTo.isEmpty());
}

TEST_F(GroupDragFixture, AClickOrAShortDragStoresNothingAndScrollsNowhere)
{
    PanelGroupHeader* header = list->groupHeader(QStringLiteral("w:201"));
    ASSERT_NE(header, nullptr);
    const QPointF start = header->label()->mapToGlobal(QPointF(header->label()->rect().center()));
    const double y = layer->drag().yInSpace(start);

    // Under 3 points: no drag at all, no overlay.
    QWidget* label = header->label();
    sendGroupDragMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendGroupDragMouse(label, QEvent::MouseMove, start + QPointF(0, 2), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(layer->reorder().session());
    sendGroupDragMouse(label, QEvent::MouseButtonRelease, start + QPointF(0, 2), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer->overlay()->isCovering());

    // A drag of 10 points shows the overlay but releases without an order.
    dragHeader(QStringLiteral("w:201"), {y + 10});
    EXPECT_FALSE(layer->reorder().session());
    state.timers.advance(1s);
    EXPECT_TRUE(spy.scrolledTo.isEmpty());
    EXPECT_TRUE(savedAppOrder().isEmpty());
    EXPECT_TRUE(savedWindowOrder().isEmpty());
}

TEST_F(GroupDragFixture, TheOverlaySlidesTheChipsAndSettlesTheLiftedChipUnlessMotionIsOff)
{
    for (const bool motion : {true, false}) {
        SCOPED_TRACE(motion ? "with motion" : "without motion");
        QuaymarkMotion::setPanelAnimationEnabledProvider([motion] { return motion; });
        PanelGroupReorder& reorder = layer->reorder();
        PanelGroupReorderOverlay* overlay = layer->overlay();
        QList<PanelListGroup> withContent;
        for (const auto& group : model.groups())
            if (group.hasContent)
                withContent.append(group);
        reorder.begin(QStringLiteral("w:201"), withContent, 13, 21);
        ASSERT_EQ(reorder.session()->stackTop, 8);
        EXPECT_TRUE(overlay->isCovering());
        EXPECT_EQ(overlay->chipPositions().value(QStringLiteral("w:202")), QPointF(5, 38));
        EXPECT_EQ(overlay->chipWidth(), 290);

        // Over Safari's slot: the Chrome block goes below it.
        reorder.move(73);
        ASSERT_EQ(reorder.session()->order,
                  (QStringList{QStringLiteral("w:window:101"), QStringLiteral("w:201"), QStringLiteral("w:202")}));
        EXPECT_EQ(overlay->liftedChipPosition(), QPointF(5, 60)) << "the lifted chip sticks to the pointer";
        const double safariY = overlay->chipPositions().value(QStringLiteral("w:window:101")).y();
        if (motion) {
            EXPECT_EQ(safariY, 68) << "not moved yet";
            state.timers.advance(120ms);
            const double halfway = overlay->chipPositions().value(QStringLiteral("w:window:101")).y();
            EXPECT_LT(halfway, 68);
            EXPECT_GT(halfway, 8);
            state.timers.advance(200ms);
        }
        EXPECT_EQ(overlay->chipPositions().value(QStringLiteral("w:window:101")).y(), 8);

        // Far below the area the lifted chip stays inside it.
        reorder.move(5000);
        EXPECT_EQ(overlay->liftedChipPosition(), QPointF(5, 500 - 26));
        reorder.move(73);
        ASSERT_TRUE(reorder.finish());
        if (motion) {
            state.timers.advance(120ms);
            EXPECT_GT(overlay->liftedChipPosition()->y(), 38);
            state.timers.advance(200ms);
        }
        // Settled in its slot: the middle one, whose centre is 8 + 30 + 13.
        EXPECT_EQ(overlay->liftedChipPosition(), QPointF(5, 38));
        reorder.dismiss();
        state.timers.advance(200ms);
        EXPECT_FALSE(overlay->isCovering());
        EXPECT_FALSE(overlay->isVisible());
    }
}

TEST_F(GroupDragFixture, HeadersShowTheAddButtonOnlyWhileHoveredAndOpenTheGroupsMenu)
{
    QStringList added;
    QList<std::pair<QString, std::optional<quint32>>> menus;
    PanelGroupHeaderHooks hooks;
    hooks.newItemAction = [&](const PanelListGroup& group) -> std::function<void()> {
        if (group.appID != appID(0))
            return {};
        return [&added, id = group.id] { added.append(id); };
    };
    hooks.contextMenu = [&](const PanelListGroup& group, const std::optional<WindowInfo>& window, const QPoint&) {
        menus.append({group.id, window ? std::optional(window->id) : std::nullopt});
    };
    layer->setHeaderHooks(hooks);

    PanelGroupHeader* chrome = list->groupHeader(QStringLiteral("w:202"));
    PanelGroupHeader* safari = list->groupHeader(QStringLiteral("w:window:101"));
    ASSERT_TRUE(chrome && safari);
    EXPECT_EQ(chrome->addSlot()->width(), PanelGroupHeader::addSlotWidth);
    EXPECT_EQ(chrome->addButton(), nullptr);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), chrome->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(chrome, &enter);
    ASSERT_NE(chrome->addButton(), nullptr);
    chrome->addButton()->click();
    EXPECT_EQ(added, QStringList{QStringLiteral("w:202")});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chrome, &leave);
    EXPECT_EQ(chrome->addButton(), nullptr);
    EXPECT_EQ(chrome->addSlot()->width(), PanelGroupHeader::addSlotWidth) << "the slot keeps its width";
    // Safari's groups have no "new" action: no button even while hovered.
    QApplication::sendEvent(safari, &enter);
    EXPECT_EQ(safari->addButton(), nullptr);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(8, 8), safari->label()->mapToGlobal(QPoint(8, 8)));
    QApplication::sendEvent(safari->label(), &menu);
    EXPECT_EQ(menus, (QList<std::pair<QString, std::optional<quint32>>>{{QStringLiteral("w:window:101"), 101}}));
}

TEST_F(GroupDragFixture, TheStickyHeaderFollowsTheGroupWhoseHeaderPassedTheTopWhileScrolling)
{
    area->setGeometry(0, 0, 300, 90);
    QCoreApplication::processEvents();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    PanelStickyGroup* sticky = layer->stickyHeader();
    auto headerTop = [&](const QString& id) {
        return list->groupHeader(id)->mapTo(area->viewport(), QPoint(0, 0)).y();
    };
    // What the spy publishes for the scroll position: the lowest header at or above the top.
    auto scrollTo = [&](int offset) {
        bar->setValue(offset);
        QCoreApplication::processEvents();
        std::optional<QString> selected;
        double best = -1e9;
        if (bar->value() >= 1)
            for (const auto& group : model.groups())
                if (list->groupHeader(group.id)) {
                    const double y = headerTop(group.id);
                    if (y <= 0.5 && y > best) {
                        best = y;
                        selected = group.id;
                    }
                }
        spy.select(selected);
    };

    scrollTo(0);
    EXPECT_FALSE(sticky->isVisible());
    EXPECT_FALSE(layer->mask().pinned);

    scrollTo(headerTop(QStringLiteral("w:202")) + bar->value() - 10);
    EXPECT_EQ(sticky->shownGroupID(), QStringLiteral("w:201"));
    ASSERT_TRUE(sticky->isVisible());
    EXPECT_EQ(sticky->geometry(), QRect(5, 0, 290, 26)) << "pinned at the list's top, as wide as the rows' area";
    auto* pinned = qobject_cast<PanelGroupHeader*>(sticky->header());
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->group().id, QStringLiteral("w:201"));
    EXPECT_TRUE(layer->mask().pinned);

    scrollTo(headerTop(QStringLiteral("w:202")) + bar->value());
    EXPECT_EQ(sticky->shownGroupID(), QStringLiteral("w:202"));
    EXPECT_EQ(sticky->geometry().top(), 0);
    // A refresh that changes nothing the header shows keeps the pinned header as it is.
    QPointer<QWidget> kept = sticky->header();
    feed();
    EXPECT_EQ(sticky->header(), kept.data());
    pinned = qobject_cast<PanelGroupHeader*>(sticky->header());

    // The pinned copy drags like the header it copies.
    QWidget* label = pinned ? qobject_cast<PanelGroupHeader*>(sticky->header())->label() : nullptr;
    ASSERT_NE(label, nullptr);
    const QPointF start = label->mapToGlobal(QPointF(label->rect().center()));
    sendGroupDragMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendGroupDragMouse(label, QEvent::MouseMove, start + QPointF(0, 5), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(layer->reorder().session());
    EXPECT_EQ(layer->reorder().session()->draggedID, QStringLiteral("w:202"));
    sendGroupDragMouse(label, QEvent::MouseButtonRelease, start + QPointF(0, 5), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();

    // Back at the top nothing is pinned and the mask is gone at once.
    scrollTo(0);
    EXPECT_FALSE(sticky->isVisible());
    EXPECT_EQ(sticky->shownGroupID(), QString());
    EXPECT_FALSE(layer->mask().pinned);

    // A selected group that lost its content has no sticky header.
    spy.select(QStringLiteral("w:window:101"));
    EXPECT_TRUE(sticky->isVisible());
    RunningAppsListContent content;
    content.hasVisibleGenericTabs = [](const WindowInfo& window) { return window.ownerPID == 11; };
    model.setContent(content); // Chrome's windows lose their tabs: one group with content is left
    EXPECT_FALSE(sticky->isVisible());
}

TEST(RunningAppsBarOrderTest, SavedOrderCountsAnApplicationOnceAndKeepsAppsWithoutGroups)
{
    auto app = [](const char* id) {
        RunningAppInfo info;
        info.id = QString::fromLatin1(id);
        return info;
    };
    auto group = [](const char* id, const char* appID, std::optional<quint32> window = std::nullopt) {
        PanelListGroup result;
        result.id = QString::fromLatin1(id);
        result.appID = QString::fromLatin1(appID);
        if (window) {
            WindowInfo info;
            info.id = *window;
            info.ownerPID = 7;
            result.window = info;
        }
        return result;
    };
    const QList<RunningAppInfo> running = {app("chrome"), app("safari"), app("mail"), app("notes")};
    // Safari's group now first, then Chrome's two windows and Notes; Mail is listed without a group,
    // and "gone" no longer runs.
    const auto saved = RunningAppsBarOrder::savedOrder(
        {group("w:s", "safari", 5), group("w:c2", "chrome", 2), group("a:notes", "notes"), group("w:c1", "chrome", 1)},
        {QStringLiteral("chrome"), QStringLiteral("mail"), QStringLiteral("safari"), QStringLiteral("notes")},
        {QStringLiteral("chrome"), QStringLiteral("gone"), QStringLiteral("mail"), QStringLiteral("safari")}, running,
        VerticalWindowOrder({{QStringLiteral("safari"), 7, 9}, {QStringLiteral("chrome"), 7, 1}}));
    EXPECT_EQ(saved.appOrder, (QStringList{QStringLiteral("safari"), QStringLiteral("chrome"), QStringLiteral("notes"),
                                           QStringLiteral("mail")}));
    // Chrome's windows take their new order; Safari's one window group leaves its saved key alone.
    EXPECT_EQ(saved.windowOrder.keys, (QList<VerticalWindowOrderKey>{{QStringLiteral("safari"), 7, 9},
                                                                     {QStringLiteral("chrome"), 7, 2},
                                                                     {QStringLiteral("chrome"), 7, 1}}));
}

} // namespace
