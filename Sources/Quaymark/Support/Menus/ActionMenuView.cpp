#include "Support/Menus/ActionMenuView.hpp"

#include "Support/Style/QuaymarkIcons.hpp"

#include <QCursor>
#include <QPainter>
#include <QPixmap>

namespace quaymark {

namespace {

// The colours of the seven tag labels, by label number.
QColor actionMenuTagDotColor(int labelNumber)
{
    switch (labelNumber) {
    case 1: return QColor(0x8e, 0x8e, 0x93);
    case 2: return QColor(0x34, 0xc7, 0x59);
    case 3: return QColor(0xaf, 0x52, 0xde);
    case 4: return QColor(0x00, 0x7a, 0xff);
    case 5: return QColor(0xff, 0xcc, 0x00);
    case 6: return QColor(0xff, 0x3b, 0x30);
    case 7: return QColor(0xff, 0x95, 0x00);
    default: return QColor(Qt::transparent);
    }
}

QIcon actionMenuTagDot(int labelNumber)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(actionMenuTagDotColor(labelNumber));
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return QIcon(pixmap);
}

void fillActionMenu(QMenu* menu, const ActionMenu& model, const std::function<void()>& inheritedBefore)
{
    const std::function<void()>& before = model.beforeEachAction ? model.beforeEachAction : inheritedBefore;
    // The menu's owner decides what is enabled; Qt menus have no automatic enabling to turn off.
    for (const ActionMenuItem& item : model.items) {
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        if (item.submenu || item.makeSubmenu) {
            QMenu* submenu = nullptr;
            if (item.makeSubmenu) {
                submenu = item.makeSubmenu(menu);
            } else {
                submenu = new QMenu(ActionMenuView::plainTitle(item.title.isEmpty() ? item.submenu->title : item.title), menu);
                submenu->setObjectName(item.submenu->objectName);
                fillActionMenu(submenu, *item.submenu, before);
            }
            if (!submenu)
                continue;
            QAction* opener = menu->addMenu(submenu);
            opener->setEnabled(item.enabled);
            if (!item.icon.isNull())
                opener->setIcon(item.icon);
            if (item.follow)
                item.follow(opener, menu);
            continue;
        }
        QAction* action = menu->addAction(ActionMenuView::plainTitle(item.title));
        action->setEnabled(item.enabled && bool(item.run));
        if (item.checkable || item.checked) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (!item.icon.isNull())
            action->setIcon(item.icon);
        else if (!item.systemImageName.isEmpty())
            action->setIcon(QuaymarkIcons::icon(item.systemImageName, 16, menu->palette().color(QPalette::WindowText)));
        else if (item.labelNumber > 0)
            action->setIcon(actionMenuTagDot(item.labelNumber));
        if (item.run)
            QObject::connect(action, &QAction::triggered, menu, [before, run = item.run] {
                if (before)
                    before();
                run();
            });
        if (item.follow)
            item.follow(action, menu);
    }
}

} // namespace

QString ActionMenuView::plainTitle(const QString& title)
{
    QString escaped = title;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu* ActionMenuView::make(const ActionMenu& model, QWidget* parent)
{
    auto* menu = new QMenu(plainTitle(model.title), parent);
    menu->setObjectName(model.objectName);
    fillActionMenu(menu, model, {});
    return menu;
}

void ActionMenuView::popUp(const ActionMenu& model, QWidget* anchor)
{
    QMenu* menu = make(model);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : QCursor::pos());
}

QMenu* ActionMenuView::popUpAt(const ActionMenu& model, const QPoint& globalPosition, QWidget* parent)
{
    QMenu* menu = make(model, parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
    return menu;
}

} // namespace quaymark
