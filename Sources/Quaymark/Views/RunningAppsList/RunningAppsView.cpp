#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/Conversations/ConversationRowActions.hpp"

#include "Localization/DesktopSessionWords.hpp"

#include "Foundation/Scheduler.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/Notes/NotionTimelineFeed.hpp"
#include "Services/Apps/ShadowrocketService.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/AppLibrary/LockedProgramsRow.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/Panel/PanelSwipeMonitor.hpp"
#include "Views/RunningAppsList/PanelTimelineView.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace quaymark {

namespace {
// The desktop's word on the windows it does not list, above the list.
const QString windowListNoteName = QStringLiteral("runningApps.windowListNote");
} // namespace

// --- The view ------------------------------------------------------------------------------------

RunningAppsView::RunningAppsView(RunningAppsContentScope scope, RunningAppsListModel* model, RunningAppsState* state,
                                 RunningAppsViewCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_model(model)
    , m_state(state)
    , m_callbacks(callbacks)
{
    m_runningAppIconSize.setOwner(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(RunningAppsMetrics::listItemSpacing));

    const bool tiles = scope == RunningAppsContentScope::all || scope == RunningAppsContentScope::horizontalOnly
                    || scope == RunningAppsContentScope::horizontalTiles;
    const bool list = scope == RunningAppsContentScope::all || scope == RunningAppsContentScope::verticalOnly;
    if (tiles) {
        m_strip = new HorizontalTileStrip(scope, model, state, callbacks, this);
        column->addWidget(m_strip);
    }
    if (list) {
        m_list = new RunningAppsVerticalList(model, state, this);
        column->addWidget(m_list);
        PanelTimelineView::Environment timeline;
        timeline.model = model;
        timeline.state = state;
        timeline.tabRows = m_list->tabRows();
        timeline.conversations = m_list->conversationState();
        // Just before the note's app comes forward the list's notes preparation runs, as for the
        // notes under an application's row.
        timeline.openNote = [prepare = notesSectionHooks(state, m_list->tabRows()).prepare](const PanelTimelineNote& note) {
            if (NotionTimelineFeed* feed = NotionTimelineFeeds::shared().feed(note.isObsidian()))
                feed->open(note.id, note.sourcePID, prepare);
        };
        m_timeline = new PanelTimelineView(std::move(timeline), this);
        column->addWidget(m_timeline);
        PanelListNavigator& navigator = PanelListNavigator::shared();
        connect(&navigator, &PanelListNavigator::modeChanged, this, &RunningAppsView::updateVisibility);
        // The tab rows call the panel's callbacks and look the active window up again after a click.
        m_list->tabRows()->setCallbacks(callbacks);
        m_list->tabRows()->setActiveWindowRefresh([this](int delayMilliseconds) {
            if (m_model)
                refreshActiveVerticalWindow(m_model->verticalApps(), delayMilliseconds);
        });
        // The locked programs' card, 6 points above and below, across the list's width.
        auto* lockedSlot = new QWidget(this);
        auto* lockedBox = new QVBoxLayout(lockedSlot);
        lockedBox->setContentsMargins(0, int(RunningAppsListModel::verticalWindowSectionInset), 0,
                                      int(RunningAppsListModel::verticalWindowSectionInset));
        m_lockedRow = new LockedProgramsRow(state, lockedSlot);
        lockedBox->addWidget(m_lockedRow);
        column->addWidget(lockedSlot);
        // A swipe toward either side flips the mode: to "time" unless it is shown, else to "app".
        const auto onSwipe = [this](bool towardNext) {
            const bool timeShown = PanelListNavigator::shared().mode() == PanelListNavigator::timeMode;
            switchVerticalListMode(timeShown ? PanelListNavigator::appMode : PanelListNavigator::timeMode, towardNext);
        };
        const Clock& clock = state ? state->scheduler().clock() : SystemClock::shared();
        m_swipeMonitor = new PanelSwipeMonitor(m_list, clock);
        m_swipeMonitor->setOnSwipe(onSwipe);
        m_timelineSwipeMonitor = new PanelSwipeMonitor(m_timeline, clock);
        m_timelineSwipeMonitor->setOnSwipe(onSwipe);
    }
    if (scope == RunningAppsContentScope::verticalToolbar && state) {
        m_toolbar = new VerticalListToolbar(model, state, state->scheduler(), PanelListNavigator::shared(), this);
        m_toolbar->setModeSwitcher([this](const QString& mode, bool towardNext) { switchVerticalListMode(mode, towardNext); });
        m_toolbar->setExclusionHover(callbacks.onBrowserTabPreviewExclusionHover);
        column->addWidget(m_toolbar);
    }
    // Where the desktop lists no other windows, a quiet row on top says why and what to do.
    if (list && !QuaymarkDesktopWords::windowListNote().isEmpty()) {
        auto* note = new QLabel(QuaymarkDesktopWords::windowListNote(), this);
        note->setObjectName(windowListNoteName);
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        note->setForegroundRole(QPalette::PlaceholderText);
        QuaymarkSetting<double> fontSize(QStringLiteral("Quaymark.panelFontSize"), 14);
        fontSize.setOwner(note);
        note->setFont(QuaymarkFont::system(RunningAppsMetrics::secondaryFontSize(fontSize.value())));
        const int inset = int(RunningAppsMetrics::rowHoverInset);
        note->setContentsMargins(inset, 2, inset, 2);
        column->insertWidget(0, note);
    }
    // The sticky header and new-item button scopes draw nothing until those parts exist.
    if (!tiles && !list && !m_toolbar)
        setFixedHeight(0);

    applyIconSize();
    m_runningAppIconSize.observe(this, [this] { applyIconSize(); });
    if (m_model) {
        connect(m_model, &RunningAppsListModel::tilesChanged, this, &RunningAppsView::updateVisibility);
        connect(m_model, &RunningAppsListModel::listChanged, this, &RunningAppsView::updateVisibility);
    }
    updateVisibility();

    // The list's active window follows the frontmost application while the list is shown.
    if (showsVerticalList()) {
        if (m_model)
            connect(m_model, &RunningAppsListModel::listChanged, this, &RunningAppsView::listedWindowsMayHaveChanged);
        if (m_state) {
            connect(m_state, &RunningAppsState::applicationActivated, this,
                    [this] { refreshActiveVerticalWindowSoon(60); });
            connect(m_state, &RunningAppsState::windowStackingChanged, this,
                    [this] { refreshActiveVerticalWindowSoon(0); });
            connect(m_state, &RunningAppsState::activeVerticalWindowRefreshRequested, this, [this](int delayMilliseconds) {
                if (m_model)
                    refreshActiveVerticalWindow(m_model->verticalApps(), delayMilliseconds);
            });
        }
        listedWindowsMayHaveChanged();
    }
}

PanelSwipeMonitor* RunningAppsView::swipeMonitor() const
{
    if (m_timeline && PanelListNavigator::shared().mode() == PanelListNavigator::timeMode)
        return m_timelineSwipeMonitor;
    return m_swipeMonitor;
}

bool RunningAppsView::showsVerticalList() const
{
    return m_scope == RunningAppsContentScope::all || m_scope == RunningAppsContentScope::verticalOnly;
}

void RunningAppsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshActiveVerticalWindowSoon(0);
}

void RunningAppsView::hideEvent(QHideEvent* event)
{
    m_activeWindowRefreshTask.cancel();
    QWidget::hideEvent(event);
}

void RunningAppsView::refreshActiveVerticalWindowSoon(int delayMilliseconds)
{
    if (!isVisible() || !m_model)
        return;
    refreshActiveVerticalWindow(m_model->verticalApps(), delayMilliseconds);
}

void RunningAppsView::listedWindowsMayHaveChanged()
{
    if (!m_model)
        return;
    QList<quint32> ids;
    for (const auto& app : m_model->verticalApps())
        for (const auto& window : app.windows)
            ids.append(window.id);
    if (ids == m_listedWindowIDs)
        return;
    m_listedWindowIDs = std::move(ids);
    refreshActiveVerticalWindowSoon(0);
}

void RunningAppsView::refreshActiveVerticalWindow(const QList<RunningAppInfo>& apps, int delayMilliseconds)
{
    if (!showsVerticalList())
        return;
    m_activeWindowRefreshTask.cancel();
    const std::optional<QString> bundle = m_state ? m_state->frontmostBundleIdentifier() : std::nullopt;
    const auto match = !bundle ? apps.end() : std::find_if(apps.begin(), apps.end(), [&](const RunningAppInfo& app) {
        return app.bundleIdentifier == *bundle;
    });
    if (match == apps.end() || match->windows.isEmpty()) {
        setActiveVerticalWindowID(std::nullopt);
        return;
    }
    QSet<quint32> windowIDs;
    for (const auto& window : match->windows)
        windowIDs.insert(window.id);
    runActiveWindowRefresh(m_activeWindowRefreshTask.start(), std::move(windowIDs), *bundle, delayMilliseconds);
}

QCoro::Task<void> RunningAppsView::runActiveWindowRefresh(TaskSlot::Token token, QSet<quint32> windowIDs,
                                                          QString bundleIdentifier, int delayMilliseconds)
{
    // A cancelled token also means this view is gone: nothing of it is touched after that.
    QPointer<RunningAppsState> state = m_state;
    if (delayMilliseconds > 0 && state) {
        co_await state->scheduler().delay(Duration(delayMilliseconds));
        if (token.isCancelled())
            co_return;
    }
    if (!state)
        co_return;
    const std::optional<quint32> windowID = co_await state->activeWindowID(std::move(windowIDs));
    if (token.isCancelled() || !state)
        co_return;
    // The user may have switched applications meanwhile.
    if (state->frontmostBundleIdentifier() != bundleIdentifier)
        co_return;
    m_activeWindowRefreshTask.clear(token);
    setActiveVerticalWindowID(windowID);
}

void RunningAppsView::setActiveVerticalWindowID(std::optional<quint32> windowID)
{
    if (windowID == m_activeVerticalWindowID)
        return;
    m_activeVerticalWindowID = windowID;
    if (m_list)
        m_list->setActiveWindowID(windowID);
}

void RunningAppsView::applyIconSize()
{
    if (!m_strip)
        return;
    double size = m_runningAppIconSize.value();
    if (m_scope == RunningAppsContentScope::horizontalTiles) {
        QuaymarkSetting<double> probe(QStringLiteral("Quaymark.runningAppIconSize"), 34);
        probe.setOwner(this);
        size = probe.configurationStore().withConfiguration(
            [](const QuaymarkConfiguration& configuration) { return configuration.appSettings.shortcutIconSize; });
    }
    m_strip->setIconSize(size);
}

void RunningAppsView::updateVisibility()
{
    // Over the dock order the strip also holds pinned tiles, the Trash and shortcut cells.
    if (m_strip && m_model)
        m_strip->setVisible(!m_model->horizontalApps().isEmpty()
                            || (m_strip->followsDockOrder() && !m_strip->tileIDs().isEmpty()));
    if (m_list && m_model) {
        const bool timeMode = PanelListNavigator::shared().mode() == PanelListNavigator::timeMode;
        m_list->setVisible(!timeMode && !m_model->unlockedApps().isEmpty());
        m_timeline->setVisible(timeMode);
        m_timeline->setActive(timeMode);
    }
    if (m_lockedRow && m_model) {
        m_lockedRow->setApps(m_model->lockedApps());
        m_lockedRow->parentWidget()->setVisible(!m_model->lockedApps().isEmpty());
    }
}

void RunningAppsView::enterEvent(QEnterEvent* event)
{
    if (m_callbacks.onBrowserTabPreviewExclusionHover && m_scope != RunningAppsContentScope::verticalOnly
        && m_scope != RunningAppsContentScope::all)
        m_callbacks.onBrowserTabPreviewExclusionHover(true);
    QWidget::enterEvent(event);
}

void RunningAppsView::leaveEvent(QEvent* event)
{
    if (m_callbacks.onBrowserTabPreviewExclusionHover && m_scope != RunningAppsContentScope::verticalOnly
        && m_scope != RunningAppsContentScope::all)
        m_callbacks.onBrowserTabPreviewExclusionHover(false);
    QWidget::leaveEvent(event);
}

} // namespace quaymark
