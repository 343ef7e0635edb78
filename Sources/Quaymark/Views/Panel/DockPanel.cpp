#include "Views/Panel/DockPanel.hpp"

#include "Support/HoverDiagnostics.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quaymark {

namespace {

constexpr Qt::KeyboardModifiers kTestedModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

QString rectText(const QRect& r)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

DockPanel::DockPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A tool window that stays when the program is not the active one.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Quaymark"));
    applyFlags(false);
    // Every input event of the window passes the panel first, whichever view it is meant for.
    create();
    windowHandle()->installEventFilter(this);
}

void DockPanel::applyFlags(bool acceptsFocus)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (m_level >= kFloatingLevel)
        flags |= Qt::WindowStaysOnTopHint;
    if (!acceptsFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    flags = OwnWindowPlacement::flags(flags, acceptsFocus);
    m_acceptsFocus = acceptsFocus;
    if (flags == windowFlags())
        return;
    if (QWindow* window = windowHandle()) {
        // Changed in place: setting a widget's flags would hide the window and show it again,
        // which flickers and takes the keyboard from a key panel.
        overrideWindowFlags(flags);
        window->setFlags(flags);
        return;
    }
    setWindowFlags(flags);
}

void DockPanel::setContentView(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        placeContent();
        // A reveal playing meanwhile keeps drawing the panel until it ends.
        content->setVisible(!m_revealPresentationActive);
    }
}

QRect DockPanel::panelRect() const
{
    return m_canvasPanelRect ? *m_canvasPanelRect : rect().marginsRemoved(m_shadowMargins);
}

// The content is placed by hand, not by a layout: a layout leaves a hidden view where it was, and
// the content is hidden while a reveal draws the panel on a canvas.
void DockPanel::placeContent()
{
    if (m_content)
        m_content->setGeometry(panelRect());
}

void DockPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

void DockPanel::setLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    applyFlags(m_acceptsFocus);
    HoverDiagnostics::log(QStringLiteral("panel level %1").arg(level));
}

void DockPanel::setFrame(const QRect& frame)
{
    const QRect window = frame.marginsAdded(m_shadowMargins);
    const bool hadCanvas = m_canvasPanelRect.has_value();
    m_canvasPanelRect.reset();
    if (window == geometry()) {
        if (hadCanvas) {
            placeContent();
            update();
        }
        return;
    }
    HoverDiagnostics::log(QStringLiteral("panel setFrame ") + rectText(frame));
    HoverDiagnostics::log(QStringLiteral("panel window ") + rectText(window));
    setGeometry(window);
}

void DockPanel::setPresentationCanvas(const QRect& canvas, const QRect& panel)
{
    const QRect window = canvas.marginsAdded(m_shadowMargins);
    const QRect inWindow = panel.translated(-window.topLeft());
    if (window == geometry() && inWindow == panelRect())
        return;
    HoverDiagnostics::log(QStringLiteral("panel setFrame ") + rectText(canvas));
    m_canvasPanelRect = inWindow;
    if (window == geometry()) {
        placeContent();
        update();
        return;
    }
    HoverDiagnostics::log(QStringLiteral("panel window ") + rectText(window));
    setGeometry(window);
}

QuaymarkWindowShadow DockPanel::shadowStyle()
{
    QuaymarkWindowShadow shadow;
    shadow.opacity = 0.18;
    shadow.radius = 24;
    shadow.offset = QPointF(0, 12);
    shadow.cornerRadius = kCornerRadius;
    return shadow;
}

void DockPanel::orderFront(bool activate)
{
    HoverDiagnostics::log(QStringLiteral("panel order 1 relativeTo=0 visible=%1").arg(isVisible() ? u"true" : u"false"));
    if (activate != m_acceptsFocus)
        applyFlags(activate);
    const bool wasHidden = !isVisible();
    show();
    raise();
    if (activate && (wasHidden || !hasKeyboardFocus())) {
        m_awaitsActivation = true;
        m_activationStale = wasHidden && hasKeyboardFocus();
        activateWindow();
    }
}

bool DockPanel::hasKeyboardFocus() const
{
    // The window's own state: the widget's lags behind when the window is shown again before the
    // window system noticed it was hidden.
    return windowHandle() && windowHandle()->isActive();
}

void DockPanel::orderOut()
{
    HoverDiagnostics::log(QStringLiteral("panel order 0 relativeTo=0 visible=%1").arg(isVisible() ? u"true" : u"false"));
    m_awaitsActivation = false;
    m_activationStale = false;
    hide();
}

void DockPanel::setPaintedAction(std::function<void()> action)
{
    disconnect(m_paintedAction);
    if (action)
        m_paintedAction = connect(this, &DockPanel::painted, this, std::move(action));
}

void DockPanel::setResignedKeyAction(std::function<void()> action)
{
    disconnect(m_resignedKeyAction);
    if (action)
        m_resignedKeyAction = connect(this, &DockPanel::resignedKey, this, std::move(action));
}

void DockPanel::setIgnoresMouseEvents(bool ignores)
{
    if (ignores == m_ignoresMouseEvents)
        return;
    m_ignoresMouseEvents = ignores;
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    HoverDiagnostics::log(QStringLiteral("panel ignoresMouseEvents=%1").arg(ignores ? u"true" : u"false"));
}

void DockPanel::setAlpha(double alpha)
{
    const double value = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    if (value != windowOpacity())
        setWindowOpacity(value);
}

std::optional<BrowserTabShortcutAction> DockPanel::browserTabAction(int key, Qt::KeyboardModifiers modifiers)
{
    const auto mods = modifiers & kTestedModifiers;
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_BracketLeft:
            return BrowserTabShortcutAction::back;
        case Qt::Key_BracketRight:
            return BrowserTabShortcutAction::forward;
        case Qt::Key_W:
            return BrowserTabShortcutAction::close;
        default:
            return std::nullopt;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_T)
        return BrowserTabShortcutAction::reopenClosed;
    return std::nullopt;
}

bool DockPanel::isSettingsShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    return (modifiers & kTestedModifiers) == Qt::ControlModifier && key == Qt::Key_Comma;
}

bool DockPanel::event(QEvent* event)
{
    // Shown again while the toolkit still took the hidden window for active, an activation is that
    // old state, reported before its loss of focus: the wait ends with an activation after that loss.
    if (event->type() == QEvent::WindowActivate) {
        ++m_activations;
        if (!m_activationStale)
            m_awaitsActivation = false;
    }
    if (event->type() == QEvent::WindowDeactivate) {
        // The loss of focus on its way came; deactivated before the asked-for activation came: the
        // focus it had before went.
        if (m_activationStale)
            m_activationStale = false;
        else if (!m_awaitsActivation)
            Q_EMIT resignedKey();
    }
    return QWidget::event(event);
}

void DockPanel::noteNativeReorderStarted()
{
    m_isNativeReorderMouseSequence = true;
    m_hasCompletedNativeReorder = false;
}

void DockPanel::noteNativeReorderEnded()
{
    if (m_isNativeReorderMouseSequence)
        m_hasCompletedNativeReorder = true;
}

bool DockPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != windowHandle())
        return QWidget::eventFilter(watched, event);
    return filterWindowEvent(event);
}

bool DockPanel::filterWindowEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool isPress = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool isRelease = type == QEvent::MouseButtonRelease;
    const Qt::MouseButton button = (isPress || isRelease) ? static_cast<QMouseEvent*>(event)->button() : Qt::NoButton;
    if (isPress || isRelease || type == QEvent::MouseMove)
        HoverDiagnostics::notePanelMouseEvent(int(type), static_cast<QMouseEvent*>(event)->timestamp());
    const bool leftOrRight = button == Qt::LeftButton || button == Qt::RightButton;

    // A window that ignores the mouse (the panel leaving) lets nothing of it reach its views.
    if (m_ignoresMouseEvents
        && (isPress || isRelease || type == QEvent::MouseMove || type == QEvent::Wheel))
        return true;

    // A native drag that began in this mouse sequence: its closing mouse-up is not a click.
    if ((isPress && leftOrRight) || type == QEvent::KeyPress) {
        m_isNativeReorderMouseSequence = false;
        m_hasCompletedNativeReorder = false;
    }
    if (isRelease && button == Qt::LeftButton && m_hasCompletedNativeReorder)
        return true;

    if (isPress || type == QEvent::Wheel || type == QEvent::KeyPress) {
        if (interactionAction)
            interactionAction();
        if (isPress && button == Qt::LeftButton && leftClickAction)
            leftClickAction();
    }

    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const auto action = browserTabAction(key->key(), key->modifiers())) {
            if (!isTextInput(QApplication::focusWidget()) && browserTabShortcutRouter.hasTarget
                && browserTabShortcutRouter.hasTarget()) {
                if (!key->isAutoRepeat() && browserTabShortcutRouter.perform)
                    browserTabShortcutRouter.perform(*action);
                return true;
            }
        }
        // Command-comma opens the settings window; with nothing to open it goes on like any key.
        if (isSettingsShortcut(key->key(), key->modifiers()) && settingsShortcutAction) {
            QMetaObject::invokeMethod(this, [action = settingsShortcutAction] { action(); }, Qt::QueuedConnection);
            return true;
        }
    }

    if (isPress && leftOrRight && browserTabShortcutTargetClear)
        browserTabShortcutTargetClear();

    // Once a click has been handled no view keeps the keyboard (a text field the click went into
    // keeps it, to be typed in). Not after the mouse-down: a button losing focus mid-press
    // cancels its press.
    if (isRelease && leftOrRight && !m_isNativeReorderMouseSequence) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                QWidget* focused = focusWidget();
                if (focused && !isTextInput(focused))
                    focused->clearFocus();
            },
            Qt::QueuedConnection);
    }
    return false;
}

void DockPanel::paintEvent(QPaintEvent* event)
{
    // While the reveal plays its overlay draws the panel.
    if (!m_revealPresentationActive) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = QRectF(panelRect());
        if (!m_shadowMargins.isNull()) {
            const double ratio = devicePixelRatioF();
            if (m_shadowImage.deviceIndependentSize() != QSizeF(size()) || m_shadowImage.devicePixelRatio() != ratio
                || m_shadowPanelRect != panelRect()) {
                m_shadowImage = shadowStyle().render(panel, size(), ratio);
                m_shadowPanelRect = panelRect();
            }
            painter.drawImage(QPointF(0, 0), m_shadowImage);
        }
        // A repaint wholly inside the panel, clear of its rounded corners and border (a small
        // animation over it), is the flat fill: the same pixels without rasterising the outline.
        const QRectF exposed(event->rect());
        const double corner = kCornerRadius + 1;
        if (panel.adjusted(corner, 2, -corner, -2).contains(exposed) || panel.adjusted(2, corner, -2, -corner).contains(exposed))
            painter.fillRect(exposed, panelFill());
        else
            paintPanel(painter, panel);
    }
    Q_EMIT painted();
}

void DockPanel::paintPanel(QPainter& painter, const QRectF& panel)
{
    QPainterPath path;
    path.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(path, panelFill());
    QColor border = QuaymarkSystemColors::separator().resolve();
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

QColor DockPanel::panelFill()
{
    // Opaque, as the drawers' bodies: no blur lies behind it to keep the windows there unreadable.
    QColor fill = QuaymarkThemeColors::windowBackground().resolve();
    fill.setAlpha(255);
    return fill;
}

QPixmap DockPanel::revealBackgroundSnapshot()
{
    const QRect panel = revealPanelRect();
    const double ratio = devicePixelRatioF();
    QPixmap picture(panel.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPanel(painter, QRectF(QPointF(0, 0), QSizeF(panel.size())));
    return picture;
}

void DockPanel::setRevealPresentationActive(bool active)
{
    if (active == m_revealPresentationActive)
        return;
    m_revealPresentationActive = active;
    if (m_content) {
        // Hiding the content takes the keyboard focus from it; it gets it back afterwards.
        if (active) {
            QWidget* focused = QApplication::focusWidget();
            m_focusBeforeReveal = focused && m_content->isAncestorOf(focused) ? focused : nullptr;
        }
        m_content->setVisible(!active);
        if (!active && m_focusBeforeReveal && isActiveWindow())
            m_focusBeforeReveal->setFocus(Qt::OtherFocusReason);
        if (!active)
            m_focusBeforeReveal = nullptr;
    }
    update();
}

} // namespace quaymark
