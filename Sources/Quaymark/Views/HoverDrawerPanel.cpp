#include "Views/HoverDrawerPanel.hpp"

#include "Support/QuaymarkThemeColors.hpp"
#include "Views/DockPanel.hpp"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quaymark {

HoverDrawerPanel::HoverDrawerPanel(double cornerRadius, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::NoDropShadowWindowHint),
      m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void HoverDrawerPanel::setContentView(QWidget* content)
{
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void HoverDrawerPanel::orderFront()
{
    show();
    raise();
}

void HoverDrawerPanel::setClosingAction(std::function<void()> action)
{
    disconnect(m_closingAction);
    if (action)
        m_closingAction = connect(this, &HoverDrawerPanel::closing, this, std::move(action));
}

void HoverDrawerPanel::keyPressEvent(QKeyEvent* event)
{
    if (DockPanel::isSettingsShortcut(event->key(), event->modifiers())) {
        event->accept();
        if (settingsShortcutAction)
            QMetaObject::invokeMethod(this, [action = settingsShortcutAction] { action(); }, Qt::QueuedConnection);
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoverDrawerPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
    QColor fill = QuaymarkThemeColors::windowBackground().resolve();
    fill.setAlphaF(0.94);
    painter.fillPath(path, fill);
    painter.setPen(QPen(QuaymarkSystemColors::separator().resolve(), 1));
    painter.drawPath(path);
}

void HoverDrawerPanel::closeEvent(QCloseEvent* event)
{
    Q_EMIT closing();
    QWidget::closeEvent(event);
}

} // namespace quaymark
