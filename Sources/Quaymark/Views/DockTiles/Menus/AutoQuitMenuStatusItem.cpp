#include "Views/DockTiles/Menus/AutoQuitMenuStatusItem.hpp"

#include "Support/Style/QuaymarkIcons.hpp"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPointer>

#include <memory>

namespace quaymark::AutoQuitMenuStatusItem {

namespace {

constexpr int kStatusPointSize = 11;

QDateTime wallNow(const Scheduler& scheduler)
{
    return scheduler.clock().now();
}

} // namespace

void apply(const AutoQuitMenuStatus& status, const QDateTime& now, QAction* action)
{
    if (!action)
        return;
    action->setText(status.text(now));
    QFont font = action->font();
    font.setPointSize(kStatusPointSize);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    action->setFont(font);
    const QWidget* shownIn = qobject_cast<QWidget*>(action->parent());
    const QColor secondary = shownIn ? shownIn->palette().color(QPalette::Disabled, QPalette::WindowText) : QColor(Qt::gray);
    action->setIcon(QuaymarkIcons::icon(status.isInUse() ? QStringLiteral("infinity") : QStringLiteral("clock"), kStatusPointSize, secondary));
}

ActionMenuItem make(const AutoQuitMenuStatus& status, Scheduler& scheduler, std::function<void()> onDue)
{
    ActionMenuItem item = ActionMenuItem::information(status.text(wallNow(scheduler)));
    item.follow = [status, scheduler = &scheduler, onDue = std::move(onDue)](QAction* action, QMenu* menu) {
        apply(status, wallNow(*scheduler), action);
        if (status.isInUse() || !menu)
            return;
        // The tick exists from the menu's showing to its hiding (or the line's due time).
        auto tick = std::make_shared<ScheduledTask>();
        const QPointer<QAction> line(action);
        QObject::connect(menu, &QMenu::aboutToShow, action, [tick, line, status, scheduler, onDue] {
            *tick = ScheduledTask(scheduler, scheduler->every(tickInterval, line, [tick, line, status, scheduler, onDue] {
                if (!line)
                    return tick->cancel();
                const QDateTime now = wallNow(*scheduler);
                apply(status, now, line);
                if (status.quitsAt && *status.quitsAt <= now) {
                    tick->cancel();
                    if (onDue)
                        onDue();
                }
            }));
        });
        QObject::connect(menu, &QMenu::aboutToHide, action, [tick] { tick->cancel(); });
    };
    return item;
}

} // namespace quaymark::AutoQuitMenuStatusItem
