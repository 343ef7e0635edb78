#include "Views/RunningAppsList/Groups/PanelGroupLayer.hpp"

#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"

#include <QEvent>
#include <QScrollArea>

namespace quaymark {

PanelGroupLayer::PanelGroupLayer(QWidget* panel, RunningAppsListModel* model, Scheduler& scheduler,
                                 NotificationCenter* notifications)
    : QObject(panel)
    , m_panel(panel)
    , m_model(model)
    , m_reorder(notifications)
    , m_drag(m_reorder, scheduler, model)
{
    m_panelFontSize.setOwner(panel);
    m_overlay = new PanelGroupReorderOverlay(m_reorder, scheduler, model, panel);
    m_drag.setSpace(m_overlay);
    m_drag.setSettingsOwner(panel);
    m_sticky = new PanelStickyGroup(
        [this](const QString& groupID, QWidget* parent) { return stickyGroupHeader(groupID, parent); }, nullptr, panel);
    m_sticky->setContentKey([this](const QString& groupID) { return stickyHeaderKey(groupID); });
    connect(m_sticky, &PanelStickyGroup::shownGroupChanged, this, &PanelGroupLayer::maskChanged);
    if (m_model)
        connect(m_model, &RunningAppsListModel::listChanged, m_sticky, &PanelStickyGroup::reload);
}

PanelGroupLayer::~PanelGroupLayer()
{
    if (m_list)
        m_list->setGroupHeaders(nullptr, {});
    delete m_overlay.data();
    delete m_sticky.data();
}

void PanelGroupLayer::attach(QScrollArea* area, RunningAppsVerticalList* list, int inset)
{
    if (m_areaObject)
        m_areaObject->removeEventFilter(this);
    m_area = area;
    m_areaObject = area;
    m_list = list;
    m_inset = inset;
    if (area)
        area->installEventFilter(this);
    if (list)
        list->setGroupHeaders(&m_drag, m_hooks);
    m_sticky->reload();
    place();
}

void PanelGroupLayer::setScrollSpy(PanelScrollSpyLink* spy)
{
    m_spy = spy;
    m_drag.setScrollSpy(spy);
    m_sticky->setSpy(spy);
}

void PanelGroupLayer::setHeaderHooks(PanelGroupHeaderHooks hooks)
{
    m_hooks = std::move(hooks);
    m_drag.setExclusionHover(m_hooks.exclusionHover);
    if (m_list)
        m_list->setGroupHeaders(&m_drag, m_hooks);
    m_sticky->reload();
}

PanelStickyHeaderMask PanelGroupLayer::mask() const
{
    PanelStickyHeaderMask result;
    result.pinned = m_spy && m_spy->selectedGroupID().has_value();
    return result;
}

QWidget* PanelGroupLayer::stickyGroupHeader(const QString& groupID, QWidget* parent)
{
    if (!m_model || !m_list)
        return nullptr;
    const QList<PanelListGroup>& groups = m_model->groups();
    const PanelListGroup* found = nullptr;
    int withContent = 0;
    for (const auto& group : groups) {
        if (!group.hasContent)
            continue;
        ++withContent;
        if (!found && group.id == groupID)
            found = &group;
    }
    if (withContent < 2 || !found)
        return nullptr;
    const RunningAppInfo* app = m_model->app(found->appID);
    return new PanelGroupHeader(*found, app ? *app : RunningAppInfo{}, m_panelFontSize.value(), &m_drag, m_hooks,
                                parent);
}

QString PanelGroupLayer::stickyHeaderKey(const QString& groupID) const
{
    if (!m_model || !m_list)
        return {};
    QString key = QString::number(m_panelFontSize.value());
    int withContent = 0;
    for (const auto& group : m_model->groups()) {
        if (!group.hasContent)
            continue;
        ++withContent;
        if (group.id != groupID)
            continue;
        const RunningAppInfo* app = m_model->app(group.appID);
        key += QChar(0x1f) + group.appID + QChar(0x1f) + group.help + QString::number(group.isPrivate);
        if (group.window)
            key += QChar(0x1f) + QString::number(group.window->id) + QChar(0x1f) + QString::number(group.window->ownerPID);
        if (app) {
            key += QChar(0x1f) + app->name + QChar(0x1f) + QString::number(app->icon ? app->icon->cacheKey() : 0);
            if (!app->windows.isEmpty())
                key += QChar(0x1f) + QString::number(app->windows.first().id);
        }
    }
    return key + QChar(0x1e) + QString::number(withContent > 1);
}

bool PanelGroupLayer::eventFilter(QObject* watched, QEvent* event)
{
    // A scroll area on its way out is only a QWidget by the time it sends its last Hide: the cast says
    // so, and the layer leaves it alone.
    if (watched == m_areaObject.data() && qobject_cast<QScrollArea*>(watched) && (event->type() == QEvent::Resize || event->type() == QEvent::Move
                              || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        place();
    return QObject::eventFilter(watched, event);
}

void PanelGroupLayer::place()
{
    if (!m_area || !m_list) {
        m_overlay->setGeometry(QRect());
        m_sticky->hide();
        return;
    }
    const QRect area = m_area->geometry();
    m_overlay->setGeometry(area);
    m_reorder.setAreaHeight(area.height());
    const int stickyHeight = int(RunningAppsMetrics::groupHeaderHeight);
    m_sticky->setGeometry(area.x() + m_inset, area.y(), std::max(0, area.width() - 2 * m_inset), stickyHeight);
    m_sticky->raise();
    m_overlay->raise();
}

} // namespace quaymark
