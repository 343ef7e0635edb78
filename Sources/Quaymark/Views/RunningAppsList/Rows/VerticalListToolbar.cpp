#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"

#include "Services/TabHistory/BrowserClosedTabStore.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/ReorderIconDropZone.hpp"
#include "Support/Widgets/ReorderTargetReader.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarControls.hpp"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace quaymark {

namespace {

using ToolbarMotion = VerticalListToolbarState::Motion;

bool toolbarMotionAllowed()
{
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

QColor toolbarPrimary(double alpha)
{
    QColor color = QuaymarkSystemColors::label().resolve();
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// The tray's capsule and separator, under the scrolling row of segments.
class VerticalListToolbar::Tray final : public QWidget {
public:
    using QWidget::QWidget;

    QRectF capsule;
    std::optional<QRectF> separator;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toolbarPrimary(0.06));
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        if (separator) {
            painter.setBrush(toolbarPrimary(0.14));
            painter.drawRect(*separator);
        }
    }
};

namespace {

// A segment's drag image: its circular icon in a frame of the segment's size.
class ToolbarDragImage final : public QWidget {
public:
    explicit ToolbarDragImage(std::optional<QPixmap> icon)
        : m_icon(std::move(icon))
    {
        setFixedSize(PanelBarSegmentLook::segmentSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(4, 6, 18, 18);
        VerticalListBarSegment::paintCircularIcon(painter, frame, m_icon, false, true);
    }

private:
    std::optional<QPixmap> m_icon;
};

} // namespace

VerticalListToolbar::VerticalListToolbar(RunningAppsListModel* model, RunningAppsState* state, Scheduler& scheduler,
                                         PanelListNavigator& navigator, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_scheduler(scheduler)
    , m_navigator(navigator)
    , m_toolbarState(scheduler)
    , m_closedOpacity(scheduler, toolbarMotionAllowed)
    , m_closedScale(scheduler, toolbarMotionAllowed)
    , m_filterOpacity(scheduler, toolbarMotionAllowed)
    , m_centreOpacity(scheduler, toolbarMotionAllowed)
    , m_trayOpacity(scheduler, toolbarMotionAllowed)
    , m_reorderProgress(scheduler, toolbarMotionAllowed)
{
    setObjectName(QStringLiteral("verticalListToolbar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_closedScale.setValue(1);
    m_centreOpacity.setValue(1);
    reorderZoneUsesWidgets(m_barZone);
    setIconDragController(nullptr);

    m_centre = new QWidget(this);
    m_centre->setAttribute(Qt::WA_TranslucentBackground);
    m_dots = new VerticalListPageDots(m_centre);
    m_dots->onSwitch = [this](const QString& mode, bool towardNext) {
        m_toolbarState.closeBarTray();
        if (m_switchMode)
            m_switchMode(mode, towardNext);
    };
    m_title = new QLabel(QuaymarkL10n::string("timeline.recentlyClosed", "Recently Closed"), m_centre);
    m_panelFontSize.setOwner(this);
    applyTitleFont();
    m_panelFontSize.observe(this, [this] { applyTitleFont(); });
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setFixedHeight(20);
    m_centreFade = new QGraphicsOpacityEffect(m_centre);
    m_centreFade->setOpacity(1);
    m_centre->setGraphicsEffect(m_centreFade);

    m_tray = new Tray(this);
    m_tray->hide();
    m_trayFade = new QGraphicsOpacityEffect(m_tray);
    m_trayFade->setOpacity(0);
    m_tray->setGraphicsEffect(m_trayFade);

    m_closedButton = new VerticalListToolbarButton(this);
    m_closedButton->hide();
    m_closedFade = new QGraphicsOpacityEffect(m_closedButton);
    m_closedFade->setOpacity(0);
    m_closedButton->setGraphicsEffect(m_closedFade);
    m_closedButton->onHover = [this](bool hovering) { exclusionHover(hovering); };
    m_closedButton->onClick = [this] {
        if (m_navigator.isShowingClosed()) {
            m_navigator.leaveClosed(false);
            return;
        }
        const QList<RunningAppInfo> apps = m_model ? m_model->unlockedApps() : QList<RunningAppInfo>{};
        m_navigator.showClosed(int(m_closed.items().size()), m_closed.timelineTotal(apps, true));
    };

    m_filterButton = new VerticalListToolbarButton(this);
    m_filterButton->hide();
    m_filterButton->setIconName(QStringLiteral("filter"));
    m_filterButton->setText(QuaymarkL10n::string("panelList.filter", "Filter"));
    m_filterFade = new QGraphicsOpacityEffect(m_filterButton);
    m_filterFade->setOpacity(0);
    m_filterButton->setGraphicsEffect(m_filterFade);
    m_filterButton->onHover = [this](bool hovering) {
        exclusionHover(hovering);
        if (hovering)
            m_toolbarState.openBarTray();
    };
    m_filterButton->onClick = [this] { m_toolbarState.openBarTray(); };

    connect(&m_toolbarState, &VerticalListToolbarState::changed, this, [this](ToolbarMotion motion) { rebuild(motion); });
    connect(&m_navigator, &PanelListNavigator::modeChanged, this, [this] { rebuild(); });
    connect(&m_navigator, &PanelListNavigator::timeFilterGroupIDChanged, this, [this] { rebuild(); });
    connect(&m_navigator, &PanelListNavigator::closedFilterIDChanged, this, [this] { rebuild(); });
    connect(&m_navigator, &PanelListNavigator::showingClosedChanged, this, [this] {
        m_toolbarState.closeBarTray();
        rebuild();
    });
    connect(&m_navigator, &PanelListNavigator::closedPulseChanged, this, [this] { m_toolbarState.showClosedPulse(); });
    connect(&m_navigator.scrollSpy(), &PanelScrollSpyLink::selectedGroupIDChanged, this, [this] { rebuild(); });
    if (m_model)
        connect(m_model, &RunningAppsListModel::listChanged, this, &VerticalListToolbar::listChanged);
    // The recently closed items are the closed-tab store's.
    if (BrowserClosedTabStore* store = BrowserClosedTabStore::shared()) {
        m_closed.observe(store->entries());
        connect(store, &BrowserClosedTabStore::entriesChanged, this, [this, store = QPointer(store)] {
            if (!store)
                return;
            // A newly closed tab: the closed button calls attention to it.
            if (m_closed.observe(store->entries()) > 0)
                m_navigator.raiseClosedPulse();
            rebuild();
        });
    }
    listChanged();
}

VerticalListToolbar::~VerticalListToolbar()
{
    // The segments' targets leave the zone before it goes.
    delete m_tray;
    m_tray = nullptr;
    m_trayScroll = nullptr;
}

void VerticalListToolbar::setIconDragController(IconDragController* controller)
{
    m_barDrop = std::make_unique<ReorderIconDropZone>(m_barZone, &m_scheduler, controller);
}

VerticalListToolbarButton* VerticalListToolbar::closedButton() const
{
    return m_layout.showsClosedButton ? m_closedButton : nullptr;
}

VerticalListToolbarButton* VerticalListToolbar::filterButton() const
{
    return m_layout.showsFilterButton ? m_filterButton : nullptr;
}

QWidget* VerticalListToolbar::tray() const
{
    return m_layout.trayOpen ? m_tray : nullptr;
}

QList<VerticalListBarSegment*> VerticalListToolbar::traySegments() const
{
    return m_layout.trayOpen ? m_segments : QList<VerticalListBarSegment*>{};
}

void VerticalListToolbar::listChanged()
{
    const QList<RunningAppInfo> apps = m_model ? m_model->unlockedApps() : QList<RunningAppInfo>{};
    // No applications, no toolbar.
    setVisible(!apps.isEmpty());
    rebuild();
}

VerticalListToolbarInputs VerticalListToolbar::inputs() const
{
    VerticalListToolbarInputs in;
    if (m_model)
        in.groups = m_model->groups();
    in.isTimeMode = m_navigator.mode() == PanelListNavigator::timeMode;
    in.isShowingClosed = m_navigator.isShowingClosed();
    in.timeFilterGroupID = m_navigator.timeFilterGroupID();
    in.closedFilterID = m_navigator.closedFilterID();
    if (in.isShowingClosed)
        in.closedOptions = m_closed.filterOptions(m_model ? m_model->unlockedApps() : QList<RunningAppInfo>{});
    in.barOrderDraft = m_toolbarState.barOrderDraft();
    in.draggedBarGroupID = m_toolbarState.draggedBarGroupID();
    in.isBarHovering = m_toolbarState.isBarHovering();
    in.isBarExpanded = m_toolbarState.isBarExpanded();
    in.isClosedPulseVisible = m_toolbarState.isClosedPulseVisible();
    in.spySelectedGroupID = m_navigator.scrollSpy().selectedGroupID();
    return in;
}

double VerticalListToolbar::secondsFor(ToolbarMotion motion) const
{
    switch (motion) {
    case ToolbarMotion::expand:
    case ToolbarMotion::pulseIn:
        return 0.12;
    case ToolbarMotion::collapse:
        return 0.15;
    case ToolbarMotion::pulseOut:
        return 0.2;
    case ToolbarMotion::bounceBack:
    case ToolbarMotion::reorder:
    case ToolbarMotion::none:
        break;
    }
    return 0;
}

void VerticalListToolbar::setShown(QWidget* widget, QGraphicsOpacityEffect* effect, Animator& animator, bool shown,
                                   double seconds)
{
    const double target = shown ? 1 : 0;
    if (animator.target().value_or(animator.value()) == target && widget->isVisible() == shown)
        return;
    if (shown)
        widget->show();
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    QPointer<QWidget> guard(widget);
    animator.animate(
        target, AnimationTiming::curve(seconds, TimingCurve::easeOut()),
        [effect](double value) { effect->setOpacity(value); },
        [guard, shown, &animator](Animator::Generation generation) {
            if (guard && !shown && generation == animator.generation())
                guard->hide();
        });
}

void VerticalListToolbar::rebuild(ToolbarMotion motion)
{
    m_layout = VerticalListToolbarLayout::derive(inputs());
    const double seconds = secondsFor(motion);
    const bool isTimeMode = m_navigator.mode() == PanelListNavigator::timeMode;
    const bool showingClosed = m_navigator.isShowingClosed();

    m_closedButton->setIconName(showingClosed ? QStringLiteral("chevron.left") : QStringLiteral("arrow.uturn.forward"));
    m_closedButton->setText(showingClosed ? QuaymarkL10n::string("timeline.backToTimeline", "Back to Timeline")
                                          : QuaymarkL10n::string("timeline.recentlyClosed", "Recently Closed"));
    setShown(m_closedButton, m_closedFade, m_closedOpacity, m_layout.showsClosedButton, seconds);
    if (motion == ToolbarMotion::pulseIn)
        m_closedScale.animate(1.35, AnimationTiming::curve(0.12, TimingCurve::easeOut()),
                              [this](double value) { m_closedButton->setScale(value); });
    else if (motion == ToolbarMotion::bounceBack || (!m_toolbarState.isClosedPulseBouncing() && m_closedScale.value() != 1
                                                     && !m_closedScale.isAnimating()))
        m_closedScale.animate(1.0, AnimationTiming::spring(Spring::withResponse(0.3, 0.45)),
                              [this](double value) { m_closedButton->setScale(value); });

    m_filterButton->setAccented(m_layout.activeFilter.has_value());
    setShown(m_filterButton, m_filterFade, m_filterOpacity, m_layout.showsFilterButton, seconds);

    m_dots->setTimeMode(isTimeMode);
    m_dots->setVisible(!m_layout.showsTitle);
    m_title->setVisible(m_layout.showsTitle);
    m_dots->setAttribute(Qt::WA_TransparentForMouseEvents, !m_layout.centreTakesClicks);
    m_centreOpacity.animate(m_layout.centreOpacity, AnimationTiming::curve(seconds, TimingCurve::easeOut()),
                            [this](double value) { m_centreFade->setOpacity(value); });

    if (m_layout.trayOpen)
        rebuildTray();
    else
        // A tray fading out after a drag shows its dragged segment again.
        for (auto* segment : std::as_const(m_segments))
            segment->setLifted(false);
    setShown(m_tray, m_trayFade, m_trayOpacity, m_layout.trayOpen, seconds);
    placeControls();
    if (m_layout.trayOpen)
        placeSegments(motion == ToolbarMotion::reorder);
}

std::optional<QPixmap> VerticalListToolbar::iconOf(const QString& appID) const
{
    const RunningAppInfo* app = m_model ? m_model->app(appID) : nullptr;
    if (!app || !app->icon || app->icon->isNull())
        return std::nullopt;
    return app->icon->pixmap(64, 64);
}

void VerticalListToolbar::applyTitleFont()
{
    m_title->setFont(QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(m_panelFontSize.value()), QFont::DemiBold));
    QuaymarkThemeBinding::setColor(m_title, QPalette::WindowText, QuaymarkSystemColors::label());
}

void VerticalListToolbar::exclusionHover(bool hovering) const
{
    if (m_exclusionHover)
        m_exclusionHover(hovering);
}

VerticalListBarSegment* VerticalListToolbar::makeSegment(const QString& id, std::optional<QPixmap> icon,
                                                         bool isPrivate, bool roundIcon, QWidget* parent)
{
    auto* segment = new VerticalListBarSegment(id, std::move(icon), isPrivate, roundIcon, m_scheduler, parent);
    segment->onHover = [this](bool hovering) { exclusionHover(hovering); };
    segment->show();
    return segment;
}

void VerticalListToolbar::rebuildTray()
{
    const bool isTimeMode = m_navigator.mode() == PanelListNavigator::timeMode;
    const bool closedPage = m_navigator.isShowingClosed();
    // Rebuilt by the ids it shows; a drag only moves the segments it has.
    QStringList keyParts{closedPage ? QStringLiteral("closed") : QStringLiteral("groups"),
                         isTimeMode ? QStringLiteral("time") : QStringLiteral("app")};
    if (closedPage)
        for (const auto& option : m_layout.closedOptions)
            keyParts.append(option.id + QLatin1Char('=') + option.name);
    else
        for (const auto& group : m_layout.contentGroups)
            keyParts.append(group.id + QLatin1Char('=') + group.help + (group.isPrivate ? QStringLiteral("#p") : QString()));
    const QString key = keyParts.join(QLatin1Char('\n'));
    if (key != m_trayKey || !m_trayScroll) {
        m_trayKey = key;
        retireWidget(m_trayScroll); // a segment inside may be handling its click
        m_segments.clear();
        m_segmentFrom.clear();
        m_allSegment = nullptr;
        m_segmentRow = nullptr;
        m_trayScroll = new QScrollArea(m_tray);
        m_trayScroll->setFrameShape(QFrame::NoFrame);
        m_trayScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_trayScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_trayRow = new QWidget;
        setClearScrollContent(m_trayScroll, m_trayRow);
        m_trayScroll->show();

        const bool withAll = closedPage || isTimeMode;
        if (withAll) {
            m_allSegment = makeSegment(QStringLiteral("__all__"), verticalListAllGroupsIcon(), false, false, m_trayRow);
            m_allSegment->setText(QuaymarkL10n::string("panelList.all", "All"));
            m_allSegment->move(0, 0);
            m_allSegment->onClick = [this, closedPage] {
                m_toolbarState.closeBarTray();
                if (closedPage)
                    m_navigator.setClosedFilterID(std::nullopt);
                else
                    m_navigator.setTimeFilterGroupID(std::nullopt);
            };
        }
        if (closedPage) {
            int x = withAll ? 26 : 0;
            for (const auto& option : m_layout.closedOptions) {
                auto* segment = makeSegment(option.id, option.icon, false, true, m_trayRow);
                segment->setText(option.name);
                segment->move(x, 0);
                x += 26;
                const QString id = option.id;
                segment->onClick = [this, id] {
                    m_toolbarState.closeBarTray();
                    m_navigator.setClosedFilterID(VerticalListToolbarRules::toggledFilter(m_navigator.closedFilterID(), id));
                };
                m_segments.append(segment);
            }
        } else {
            m_segmentRow = new QWidget(m_trayRow);
            m_segmentRow->setObjectName(barTrayTarget);
            m_segmentRow->move(withAll ? 26 : 0, 0);
            m_segmentRow->show();
            reorderTarget(m_segmentRow, m_barZone, barTrayTarget);
            for (const auto& group : m_layout.contentGroups) {
                auto* segment = makeSegment(group.id, iconOf(group.appID), group.isPrivate, true, m_segmentRow);
                segment->setText(group.help);
                reorderTarget(segment, m_barZone, group.id);
                installSegmentDrag(segment, group);
                installSegmentMenu(*segment, group);
                m_segments.append(segment);
            }
        }
    }

    // Current marks, the lifted segment, and the drawing order of the draft.
    if (m_allSegment)
        m_allSegment->setCurrent(!m_layout.activeFilter.has_value());
    if (closedPage) {
        for (auto* segment : m_segments)
            segment->setCurrent(m_layout.activeFilter && *m_layout.activeFilter == segment->id());
        return;
    }
    QList<VerticalListBarSegment*> ordered;
    for (const auto& group : m_layout.barGroups)
        for (auto* segment : std::as_const(m_segments))
            if (segment->id() == group.id && !ordered.contains(segment))
                ordered.append(segment);
    for (auto* segment : std::as_const(m_segments))
        if (!ordered.contains(segment))
            ordered.append(segment);
    m_segments = ordered;
    for (auto* segment : std::as_const(m_segments)) {
        segment->setCurrent(m_layout.currentID && *m_layout.currentID == segment->id());
        segment->setLifted(m_toolbarState.draggedBarGroupID() == segment->id());
    }
}

void VerticalListToolbar::placeSegments(bool animated)
{
    if (!m_trayRow)
        return;
    const int cells = m_layout.trayCellCount;
    m_trayRow->setFixedSize(std::max(cells, 0) * 26, barHeight);
    if (!m_segmentRow)
        return;
    m_segmentRow->setFixedSize(int(m_segments.size()) * 26, barHeight);
    QHash<QString, double> from;
    for (auto* segment : std::as_const(m_segments))
        from.insert(segment->id(), segment->x());
    auto frame = [this, from](double progress) {
        for (qsizetype index = 0; index < m_segments.size(); ++index) {
            VerticalListBarSegment* segment = m_segments.at(index);
            const double target = double(index) * VerticalListToolbarRules::segmentWidth;
            const double start = from.value(segment->id(), target);
            segment->move(int(std::lround(start + (target - start) * progress)), 0);
        }
    };
    if (animated) {
        m_reorderProgress.setValue(0);
        m_reorderProgress.animate(1, AnimationTiming::curve(0.24, TimingCurve::easeInOut()), frame);
    } else {
        m_reorderProgress.setValue(1);
        frame(1);
    }
}

void VerticalListToolbar::placeControls()
{
    const int w = width();
    m_closedButton->move(0, 0);
    m_filterButton->move(w - VerticalListToolbarButton::buttonSize.width(), 0);
    m_centre->setGeometry(0, (barHeight - 20) / 2, w, 20);
    m_dots->move((w - m_dots->width()) / 2, 0);
    m_title->setGeometry(0, 0, w, 20);
    m_tray->setGeometry(0, 0, w, barHeight);
    placeTray();
    m_filterButton->raise();
}

void VerticalListToolbar::placeTray()
{
    if (!m_trayScroll)
        return;
    const bool isTimeMode = m_navigator.isShowingClosed() || m_navigator.mode() == PanelListNavigator::timeMode;
    const auto geometry = VerticalListToolbarRules::trayGeometry(m_layout.trayCellCount, width(), isTimeMode);
    const double x = isTimeMode ? width() - geometry.trailingReserve - geometry.separatorWidth - geometry.scrollWidth
                                : VerticalListToolbarRules::TrayGeometry::outset;
    m_trayScroll->setGeometry(int(std::lround(x)), 0, int(std::lround(geometry.scrollWidth)), barHeight);
    const double outset = VerticalListToolbarRules::TrayGeometry::outset;
    m_tray->capsule = QRectF(x - outset, 1, geometry.scrollWidth + geometry.separatorWidth + 2 * outset, barHeight - 2);
    m_tray->separator.reset();
    if (geometry.separatorWidth > 0)
        m_tray->separator = QRectF(x + geometry.scrollWidth + (geometry.separatorWidth - 1) / 2, (barHeight - 12) / 2.0, 1, 12);
    m_tray->update();
}

void VerticalListToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void VerticalListToolbar::enterEvent(QEnterEvent* event)
{
    setPointerOver(true);
    QWidget::enterEvent(event);
}

void VerticalListToolbar::leaveEvent(QEvent* event)
{
    setPointerOver(false);
    QWidget::leaveEvent(event);
}

void VerticalListToolbar::hideEvent(QHideEvent* event)
{
    // A hidden bar hears no leave.
    if (m_toolbarState.isBarHovering())
        setPointerOver(false);
    QWidget::hideEvent(event);
}

void VerticalListToolbar::setPointerOver(bool over)
{
    m_toolbarState.setBarHovering(over);
    if (over == m_watchesMenus)
        return;
    m_watchesMenus = over;
    if (over)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool VerticalListToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && m_watchesMenus && qobject_cast<QMenu*>(watched))
        QMetaObject::invokeMethod(this, &VerticalListToolbar::recheckPointerAfterMenu, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void VerticalListToolbar::recheckPointerAfterMenu()
{
    if (!m_watchesMenus || OpenMenus::isAnyOpen())
        return;
    // The server's pointer, not the toolkit's last motion: the menu had the motion meanwhile.
    if (!isVisible() || !rect().contains(mapFromGlobal(QCursor::pos())))
        setPointerOver(false);
}

void VerticalListToolbar::selectBarGroup(PanelListGroup group)
{
    using VerticalListToolbarRules::Selection;
    m_toolbarState.closeBarTray();
    const bool isTimeMode = m_navigator.mode() == PanelListNavigator::timeMode;
    switch (VerticalListToolbarRules::selectionFor(group, isTimeMode)) {
    case Selection::scroll:
        m_navigator.scrollSpy().scrollTo(group.id);
        return;
    case Selection::filter:
        m_navigator.setTimeFilterGroupID(VerticalListToolbarRules::toggledFilter(m_navigator.timeFilterGroupID(), group.id));
        return;
    case Selection::activate:
        break;
    }
    const RunningAppInfo* app = m_model ? m_model->app(group.appID) : nullptr;
    if (!app || !m_state)
        return;
    // Browsers come forward the way the Dock brings them; other windows are raised themselves.
    if (group.window && !m_state->isBrowser(*app)) {
        m_state->activate(*group.window);
        m_state->requestActiveVerticalWindowRefresh(activatedWindowRefreshDelayMilliseconds);
        return;
    }
    m_state->prepareForContentActivation();
    m_state->activateLikeDock(*app);
}

void VerticalListToolbar::installSegmentDrag(VerticalListBarSegment* segment, const PanelListGroup& group)
{
    const QString id = group.id;
    NativeItemDragOverlay overlay;
    overlay.activate = [this, id] {
        for (const auto& g : m_layout.contentGroups)
            if (g.id == id) {
                selectBarGroup(g);
                return;
            }
    };
    overlay.beginDrag = [this, id] {
        m_toolbarState.beginDrag(id, VerticalListToolbarRules::ids(m_layout.contentGroups));
        auto* data = new QMimeData;
        data->setData(QuaymarkPasteboardTypes::window, id.toUtf8());
        return data;
    };
    overlay.endDrag = [this] { m_toolbarState.endDrag(); };
    overlay.reorder = m_barDrop->drag(id, barDragHandlers());
    overlay.preview = [icon = iconOf(group.appID)] { return new ToolbarDragImage(icon); };
    overlay.install(segment);
}

void VerticalListToolbar::installSegmentMenu(VerticalListBarSegment& segment, const PanelListGroup& group)
{
    const RunningAppInfo* app = m_model ? m_model->app(group.appID) : nullptr;
    if (!app || !m_state)
        return;
    // The group's window, else the application's first, else none.
    std::optional<WindowInfo> window = group.window;
    if (!window && !app->windows.isEmpty())
        window = app->windows.first();
    m_state->barSegmentBuilt(segment, *app, window);
}

ReorderDragZone<QString>::Handlers VerticalListToolbar::barDragHandlers()
{
    QPointer<VerticalListToolbar> self(this);
    ReorderDragZone<QString>::Handlers handlers;
    handlers.moved = [self](const std::optional<QString>&) {
        if (self && self->m_barDrop)
            self->barDragMoved(self->m_barDrop->lastPointer());
    };
    handlers.drop = [self]() -> std::function<void()> {
        if (!self)
            return {};
        const auto draft = self->m_toolbarState.barOrderDraft();
        if (!draft)
            return {};
        const QList<PanelListGroup> all = self->m_model ? self->m_model->groups() : QList<PanelListGroup>{};
        return [self, order = RunningAppsBarOrder::groupsInOrder(*draft, all)] {
            if (self && self->m_saveOrder)
                self->m_saveOrder(order);
        };
    };
    handlers.restore = [self] {
        // Abandoned: the segments go back to the list's order.
        if (self)
            self->m_toolbarState.setBarOrderDraft(VerticalListToolbarRules::ids(self->m_layout.contentGroups), false,
                                                  toolbarMotionAllowed());
    };
    return handlers;
}

void VerticalListToolbar::barDragMoved(QPointF global)
{
    const auto& dragged = m_toolbarState.draggedBarGroupID();
    const auto& draft = m_toolbarState.barOrderDraft();
    if (!dragged || !draft || draft->isEmpty())
        return;
    const std::optional<QRectF> row = m_barZone.screenFrame(barTrayTarget);
    if (!row)
        return;
    const auto move = VerticalListToolbarRules::dragMoved(*draft, *dragged, global.x(), row->left(),
                                                          VerticalListToolbarRules::appOfGroups(m_layout.contentGroups),
                                                          m_toolbarState.barSiblingMovesPaused());
    m_toolbarState.setBarOrderDraft(move.order.value_or(*draft), move.siblingMovesPaused, toolbarMotionAllowed());
}

} // namespace quaymark
