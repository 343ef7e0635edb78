#include "Views/Finder/FinderDrawerActionMenuView.hpp"

#include "Support/Style/QuaymarkIcons.hpp"

#include <QCursor>
#include <QPainter>
#include <QPixmap>

namespace quaymark {

namespace {

// The colours of the seven tag labels, by label number.
QColor tagDotColor(int labelNumber)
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

QIcon tagDot(int labelNumber)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tagDotColor(labelNumber));
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return QIcon(pixmap);
}

} // namespace

QMenu* FinderDrawerActionMenuView::make(const FinderDrawerActionMenu& model, QWidget* parent)
{
    auto* menu = new QMenu(model.title, parent);
    for (const FinderDrawerActionMenuItem& item : model.items) {
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        if (item.submenu) {
            QMenu* submenu = make(*item.submenu, menu);
            submenu->setTitle(item.title.isEmpty() ? item.submenu->title : item.title);
            menu->addMenu(submenu)->setEnabled(item.enabled);
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        if (item.checkable || item.checked) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (!item.systemImageName.isEmpty())
            action->setIcon(QuaymarkIcons::icon(item.systemImageName, 16, menu->palette().color(QPalette::WindowText)));
        if (item.labelNumber > 0)
            action->setIcon(tagDot(item.labelNumber));
        if (item.run)
            QObject::connect(action, &QAction::triggered, menu, [run = item.run] { run(); });
    }
    return menu;
}

void FinderDrawerActionMenuView::popUp(const FinderDrawerActionMenu& model, QWidget* anchor)
{
    QMenu* menu = make(model);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : QCursor::pos());
}

} // namespace quaymark
