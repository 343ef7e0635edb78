#include "Support/Settings/SettingsMenuPanelAnchor.hpp"

#include "Support/QuaymarkScreens.hpp"
#include "Support/Settings/SettingsMenuPanelPlacement.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace quaymark {


SettingsMenuPanelAnchor::SettingsMenuPanelAnchor(QWidget* control)
    : QObject(control), m_control(control)
{
}

SettingsMenuPanelAnchor::~SettingsMenuPanelAnchor()
{
    // The control left the view tree: order the panel out without reporting back.
    if (m_panel) {
        m_isHiding = true;
        m_panel->removeEventFilter(this);
        m_panel->hide();
        delete m_panel;
    }
}

void SettingsMenuPanelAnchor::ensurePanel()
{
    if (m_panel)
        return;
    m_panel = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setObjectName(QStringLiteral("SettingsMenuPanel"));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (m_content) {
        m_content->setParent(m_panel);
        layout->addWidget(m_content);
    }
    m_panel->installEventFilter(this);
}

void SettingsMenuPanelAnchor::setContent(QWidget* content)
{
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (m_panel && content) {
        content->setParent(m_panel);
        m_panel->layout()->addWidget(content);
    }
    refresh();
}

void SettingsMenuPanelAnchor::setPresented(bool presented)
{
    m_presented = presented;
    if (presented)
        schedulePlacement();
    else
        hidePanel(false);
}

void SettingsMenuPanelAnchor::refresh()
{
    if (m_presented)
        schedulePlacement();
}

bool SettingsMenuPanelAnchor::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void SettingsMenuPanelAnchor::schedulePlacement()
{
    QPointer<SettingsMenuPanelAnchor> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self && self->m_control)
            self->showPanel();
    }, Qt::QueuedConnection);
}

void SettingsMenuPanelAnchor::showPanel()
{
    if (!m_presented)
        return;
    if (!m_control || !m_control->isVisible() || !m_content) {
        // Nothing can be shown: give the flag back so the control does not stay "open".
        m_presented = false;
        Q_EMIT dismissed();
        return;
    }
    ensurePanel();
    m_panel->layout()->activate();
    const QSize size = m_panel->sizeHint();
    m_panel->resize(size);

    // Placement works in bottom-left screen frames; convert at this boundary only.
    const QRectF controlTopLeft(QPointF(m_control->mapToGlobal(QPoint(0, 0))), QSizeF(m_control->size()));
    const QRectF anchor = QuaymarkScreens::toAppKit(controlTopLeft);
    std::optional<QRectF> visible;
    if (const QScreen* screen = m_control->screen())
        visible = QuaymarkScreens::toAppKit(QRectF(screen->availableGeometry()));
    const QPointF origin = SettingsMenuPanelPlacement::origin(anchor, QSizeF(size), visible);
    const QRectF frame = QuaymarkScreens::toTopLeft(QRectF(origin, QSizeF(size)));

    m_panel->move(frame.topLeft().toPoint());
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void SettingsMenuPanelAnchor::hidePanel(bool updatesBinding)
{
    if (m_isHiding)
        return;
    m_isHiding = true;
    if (m_panel)
        m_panel->hide();
    if (updatesBinding && m_presented) {
        m_presented = false;
        Q_EMIT dismissed();
    }
    m_isHiding = false;
}

bool SettingsMenuPanelAnchor::eventFilter(QObject* watched, QEvent* event)
{
    // The pop-up closes itself on a click outside it or when the application loses focus.
    if (watched == m_panel && event->type() == QEvent::Hide && !m_isHiding)
        hidePanel(true);
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
