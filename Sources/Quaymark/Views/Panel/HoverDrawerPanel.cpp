#include "Views/Panel/HoverDrawerPanel.hpp"

#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Panel/RoundedHoverDrawerClipView.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

namespace quaymark {

HoverDrawerPanel::HoverDrawerPanel(double cornerRadius, QWidget* parent)
    : QWidget(parent, OwnWindowPlacement::flags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint, false))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_clip = new RoundedHoverDrawerClipView(cornerRadius, this);
    HoverDrawerViews::addPinnedSubview(this, m_clip);
    create();
    windowHandle()->installEventFilter(this);
}

void HoverDrawerPanel::setContentView(QWidget* content)
{
    m_clip->setHostedView(content);
}

QWidget* HoverDrawerPanel::contentView() const
{
    return m_clip->hostedView();
}

void HoverDrawerPanel::orderFront()
{
    show();
    raise();
    // A menu open over the panel stays above the drawer.
    OpenMenus::raiseAbove();
}

void HoverDrawerPanel::orderOut()
{
    // A window that took the keyboard for a click does not take it when it shows again.
    if (QWindow* window = windowHandle(); window && !m_acceptsFocus)
        window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    hide();
}

void HoverDrawerPanel::setAcceptsFocus(bool accepts)
{
    if (accepts == m_acceptsFocus)
        return;
    m_acceptsFocus = accepts;
    applyFlags();
}

void HoverDrawerPanel::setTakesKeysOnShow(bool takes)
{
    if (takes == m_takesKeysOnShow)
        return;
    m_takesKeysOnShow = takes;
    applyFlags();
}

void HoverDrawerPanel::setLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    applyFlags();
}

void HoverDrawerPanel::applyFlags()
{
    // From the window's own flags, which the toolkit completed when it made the window.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, m_level >= kFloatingLevel);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !m_acceptsFocus);
    flags = OwnWindowPlacement::flags((flags & ~Qt::WindowType_Mask) | Qt::Tool, m_acceptsFocus && m_takesKeysOnShow);
    if (flags == windowFlags())
        return;
    // Changing the flags hides the window; a shown window comes back without taking focus.
    const bool wasShown = isVisible();
    setWindowFlags(flags);
    // The routing follows the window, should the flags have made a new one.
    if (!windowHandle())
        create();
    windowHandle()->installEventFilter(this);
    if (wasShown)
        orderFront();
}

void HoverDrawerPanel::makeKey()
{
    activateWindow();
    if (QWindow* window = windowHandle())
        window->requestActivate();
}

void HoverDrawerPanel::setClosingAction(std::function<void()> action)
{
    disconnect(m_closingAction);
    if (action)
        m_closingAction = connect(this, &HoverDrawerPanel::closing, this, std::move(action));
}

bool HoverDrawerPanel::eventHitsTextInput(const QPointF& windowPosition) const
{
    const QWidget* hit = childAt(windowPosition.toPoint());
    return hit && HoverDrawerViews::isInsideTextInput(hit);
}

bool HoverDrawerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    return routeWindowEvent(watched, event);
}

bool HoverDrawerPanel::routeWindowEvent(QObject* window, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (DockPanel::isSettingsShortcut(key->key(), key->modifiers())) {
            // Consumed with or without an action: no view of the drawer sees it.
            event->accept();
            if (type == QEvent::KeyPress && settingsShortcutAction)
                QMetaObject::invokeMethod(this, [action = settingsShortcutAction] { action(); }, Qt::QueuedConnection);
            return true;
        }
        if (type == QEvent::KeyPress && forwardExitCommand(key))
            return true;
        return false;
    }
    const bool isPress = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool isRelease = type == QEvent::MouseButtonRelease;
    if (!isPress && !isRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
        return false;
    if (isPress)
        takeKeysForClick();
    bool madeKey = false;
    if (preservesTextInputFocus && eventHitsTextInput(mouse->position())) {
        makeKey();
        madeKey = true;
    }
    // The window's own handling first, then the focus rule.
    QPointer<HoverDrawerPanel> self(this);
    window->event(event);
    if (self && !madeKey)
        self->endTextEditing(isPress);
    return true;
}

// The window's own flag stays (it is the widget's); the platform window takes input until it hides.
void HoverDrawerPanel::takeKeysForClick()
{
    QWindow* window = windowHandle();
    if (!m_takesKeysOnClick || !window || isActiveWindow())
        return;
    window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    window->requestActivate();
}

bool HoverDrawerPanel::forwardExitCommand(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Escape || focusWidget())
        return false;
    QWidget* target = contentView();
    while (target && target->focusProxy())
        target = target->focusProxy();
    if (!target || target == contentView())
        return false;
    key->setAccepted(false);
    QApplication::sendEvent(target, key);
    return key->isAccepted();
}

// No view keeps the keyboard. On the mouse-down only a text input loses it: a button that lost
// the focus mid-press would cancel its click; the mouse-up then clears whatever took it.
void HoverDrawerPanel::endTextEditing(bool onlyTextInputs)
{
    QWidget* focused = focusWidget();
    if (!focused)
        return;
    if (onlyTextInputs && !HoverDrawerViews::isInsideTextInput(focused))
        return;
    focused->clearFocus();
}

void HoverDrawerPanel::paintEvent(QPaintEvent*)
{
    Q_EMIT painted();
}

void HoverDrawerPanel::closeEvent(QCloseEvent* event)
{
    Q_EMIT closing();
    QWidget::closeEvent(event);
}

} // namespace quaymark
