#include "Services/WindowPreviews/WindowPreviewDrawerPlacementModel.hpp"

#include "Support/Panel/PanelCompositionLayout.hpp"

#include <algorithm>

namespace quaymark {

using namespace AppKitRect;

void WindowPreviewFrameTransitionProtection::update(const QRectF& current, const QRectF& next, const QPointF& mouse)
{
    if (contains(next, mouse)) {
        clear();
        return;
    }
    if (isActive()) {
        if (!contains(*destinationFrame, mouse) && contains(*protectedFrame, mouse))
            return;
        clear();
    }
    const bool shrinks = next.width() < current.width() || next.height() < current.height();
    if (shrinks && contains(current, mouse)) {
        protectedFrame = current;
        destinationFrame = next;
    }
}

WindowPreviewDrawerPlacementModel::WindowPreviewDrawerPlacementModel(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler)
{
}

void WindowPreviewDrawerPlacementModel::setConfirmingEmptyTrash(bool confirming)
{
    if (m_isConfirmingEmptyTrash == confirming)
        return;
    m_isConfirmingEmptyTrash = confirming;
    Q_EMIT isConfirmingEmptyTrashChanged();
}

void WindowPreviewDrawerPlacementModel::commitPreparedFrame()
{
    if (m_iconFrame != transitIconFrame) {
        m_iconFrame = transitIconFrame;
        Q_EMIT iconFrameChanged();
    }
    const bool sameApp = (!m_app && !transitApp)
                         || (m_app && transitApp && m_app->id == transitApp->id && m_app->pid == transitApp->pid);
    if (!sameApp) {
        setConfirmingEmptyTrash(false);
        m_app = transitApp;
        Q_EMIT appChanged();
    }
    titleProvider = transitTitleProvider;
    actionsProvider = transitActionsProvider;
    menuProvider = transitMenuProvider;
    refreshTitle();
    refreshActions();
}

void WindowPreviewDrawerPlacementModel::refreshTitle()
{
    QString title;
    if (titleProvider)
        title = titleProvider().value_or(QString());
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

bool WindowPreviewDrawerPlacementModel::sameActions(const QList<HorizontalAppHoverAction>& a,
                                                    const QList<HorizontalAppHoverAction>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].help != b[i].help || a[i].role != b[i].role || a[i].kind != b[i].kind)
            return false;
    return true;
}

void WindowPreviewDrawerPlacementModel::refreshActions()
{
    QList<HorizontalAppHoverAction> actions = actionsProvider ? actionsProvider() : QList<HorizontalAppHoverAction>();
    if (sameActions(actions, m_actions))
        return;
    m_actions = std::move(actions);
    Q_EMIT actionsChanged();
}

void WindowPreviewDrawerPlacementModel::perform(const HorizontalAppHoverAction& action)
{
    std::function<void()> run = action.action;
    if (actionsProvider) {
        const QList<HorizontalAppHoverAction> current = actionsProvider();
        const auto it = std::find_if(current.begin(), current.end(),
                                     [&](const HorizontalAppHoverAction& a) { return a.id == action.id; });
        if (it != current.end())
            run = it->action;
    }
    if (run)
        run();
    refreshActions();
    scheduleActionRefresh(0);
}

void WindowPreviewDrawerPlacementModel::scheduleActionRefresh(int step)
{
    // 0.4 s after the action, then 0.8 s after that.
    static constexpr Duration kPauses[] = {Duration(400), Duration(800)};
    if (step >= 2) {
        m_actionRefresh = ScheduledTask();
        return;
    }
    m_actionRefresh = ScheduledTask(&m_scheduler, m_scheduler.after(kPauses[step], this, [this, step] {
        refreshActions();
        scheduleActionRefresh(step + 1);
    }));
}

void WindowPreviewDrawerPlacementModel::clear()
{
    setConfirmingEmptyTrash(false);
    transitDeadline.reset();
    transitIconFrame.reset();
    transitApp.reset();
    titleProvider = {};
    transitTitleProvider = {};
    actionsProvider = {};
    transitActionsProvider = {};
    menuProvider = {};
    transitMenuProvider = {};
    m_actionRefresh.cancel();
    frameTransitionProtection.clear();
    if (m_iconFrame) {
        m_iconFrame.reset();
        Q_EMIT iconFrameChanged();
    }
    if (m_app) {
        m_app.reset();
        Q_EMIT appChanged();
    }
    if (!m_actions.isEmpty()) {
        m_actions.clear();
        Q_EMIT actionsChanged();
    }
    if (!m_title.isEmpty()) {
        m_title.clear();
        Q_EMIT titleChanged();
    }
}

bool WindowPreviewDrawerPlacementModel::protectsTransit(const QPointF& mouse, const QRectF& drawerFrame, double now)
{
    const std::optional<QRectF> icon = transitIconFrame ? transitIconFrame : m_iconFrame;
    if (!icon)
        return false;
    auto& protection = frameTransitionProtection;
    if (contains(grown(drawerFrame, kOutset), mouse)) {
        transitDeadline = 0.0;
        if (protection.isActive()
            && (contains(*protection.destinationFrame, mouse) || !contains(*protection.protectedFrame, mouse)))
            protection.clear();
        return true;
    }
    if (protection.isActive()) {
        if (!contains(*protection.destinationFrame, mouse) && contains(*protection.protectedFrame, mouse))
            return true;
        protection.clear();
    }
    if (contains(grown(*icon, kOutset), mouse)) {
        transitDeadline.reset();
        return true;
    }
    const double left = std::min(minX(drawerFrame), maxX(*icon)) - kOutset;
    const double right = std::max(maxX(*icon), minX(drawerFrame)) + kOutset;
    const QRectF corridor(left, minY(*icon) - kOutset, std::max(right - left, 1.0), icon->height() + 2 * kOutset);
    if (contains(corridor, mouse)) {
        if (!transitDeadline) {
            transitDeadline = now + kTransitSeconds;
            return true;
        }
        return now < *transitDeadline;
    }
    transitDeadline = 0.0;
    return false;
}

} // namespace quaymark
