#include "Services/WindowLayout/WindowLayoutController.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/WindowLayout/WindowLayoutGeometry.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

namespace quaymark {

void WindowLayoutController::rememberOwnSize(quint32 windowID, const QSizeF& current, const QSizeF& applying)
{
    m_sizeRecords.remember(windowID, current, applying);
}

std::optional<QSizeF> WindowLayoutController::restorableSize(quint32 windowID, const QSizeF& current) const
{
    return m_sizeRecords.restorableSize(windowID, current);
}

std::optional<QSizeF> WindowLayoutController::restorableSize(const WindowFrameEngine::Target& target) const
{
    if (!target.windowID || !target.frame)
        return std::nullopt;
    return restorableSize(*target.windowID, target.frame->size());
}

void WindowLayoutController::restoreSize()
{
    if (m_ownWindow) {
        restoreOwnWindow(m_ownWindow);
        return;
    }
    const std::optional<platform::Display> primary = primaryDisplay();
    const std::optional<QSizeF> size = m_target ? restorableSize(*m_target) : std::nullopt;
    if (!m_target || !m_target->frame || !m_targetApp || !size || !primary || !m_deps.engine) {
        dismiss();
        return;
    }
    const QRectF primaryFrame = primary->frame;
    const QRectF accessibilityFrame = *m_target->frame;
    const QRectF rect(accessibilityFrame.x(), primaryFrame.y() + primaryFrame.height() - (accessibilityFrame.y() + accessibilityFrame.height()),
                      accessibilityFrame.width(), accessibilityFrame.height());
    QRectF visible = rect;
    if (m_deps.displays) {
        const QList<platform::Display> displays = m_deps.displays->displays();
        if (const auto screen = QuaymarkScreenSelection::containing(displays, rect))
            visible = screen->visibleFrame;
        else
            visible = primary->visibleFrame;
    }
    const QRectF restored = WindowLayoutFit::centred(rect, *size, visible);
    const WindowFrameEngine::Target target = *m_target;
    const platform::RunningApplication app = *m_targetApp;
    if (target.windowID)
        m_sizeRecords.forget(*target.windowID);
    dismiss();
    const WindowFrameEngine engine = *m_deps.engine;
    const std::shared_ptr<platform::Accessibility> accessibility = m_deps.accessibility;
    const QPointer<WindowLayoutController> self(this);
    runOnEngine([self, engine, accessibility, target, restored, primaryFrame, visible, app] {
        (void)engine.move(target, restored, primaryFrame, true, visible);
        focusWindow(accessibility.get(), target);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, app] {
                if (self && self->m_deps.workspace)
                    self->m_deps.workspace->activate(app.pid, platform::ActivationOption::None);
            },
            Qt::QueuedConnection);
    });
}

namespace {

// The program's panels (the palette's included) are never arranged; neither is a window in full
// screen or one not shown.
bool isArrangeable(const QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->isFullScreen())
        return false;
    if (isWindowLayoutPanelWindow(window))
        return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Drawer)
        return false;
    // Panels are shown without taking the keyboard from the active program.
    return !window->testAttribute(Qt::WA_ShowWithoutActivating);
}

} // namespace

QWidget* WindowLayoutController::ownWindowToArrange() const
{
    const QList<QWidget*> candidates =
        m_deps.ownWindows ? m_deps.ownWindows() : QList<QWidget*>{QApplication::activeWindow()};
    for (QWidget* window : candidates)
        if (isArrangeable(window))
            return window;
    return nullptr;
}

void WindowLayoutController::applyToOwnWindow(QWidget* window, WindowLayout layout, quint32 displayID)
{
    const std::optional<platform::Display> screen = display(displayID);
    if (!screen || !window) {
        dismiss();
        return;
    }
    const std::optional<platform::Display> primary = primaryDisplay();
    const QRectF visible = screen->visibleFrame;
    const QRectF frame = WindowLayoutGeometry::ownWindowFrame(*window, primary);
    const bool keepsSize = m_model.keepsSize();
    const QRectF rect = keepsSize ? WindowLayoutGeometry::alignedFrame(layout, frame.size(), visible)
                                  : WindowLayoutGeometry::frame(layout, visible);
    const QRectF placed = WindowLayoutFit::withinLimits(rect, window->minimumSize(), window->maximumSize(), visible);
    const QPointer<QWidget> guarded(window);
    if (keepsSize) {
        dismiss();
    } else {
        rememberOwnSize(WindowLayoutGeometry::ownWindowNumber(*window), frame.size(), placed.size());
        dismiss();
    }
    if (!guarded)
        return;
    WindowLayoutGeometry::setOwnWindowFrame(*guarded, placed, primary);
    guarded->raise();
    guarded->activateWindow();
    const std::optional<WindowLayout> other = otherHalf(layout);
    if (keepsSize || !other || !primary || !m_deps.engine)
        return;
    const QRectF primaryFrame = primary->frame;
    const qint32 own = ownPid();
    const qint64 generation = m_generation;
    const WindowFrameEngine engine = *m_deps.engine;
    const QPointer<WindowLayoutController> self(this);
    runOnEngine([self, engine, own, other, displayID, visible, primaryFrame, generation] {
        const QList<qint32> recent = engine.recentAppPIDs({own}, kRecentAppLimit);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, recent, own, other, displayID, visible, primaryFrame, generation] {
                if (self)
                    self->offerAssist(recent, own, *other, displayID, visible, primaryFrame, generation);
            },
            Qt::QueuedConnection);
    });
}

void WindowLayoutController::restoreOwnWindow(QWidget* window)
{
    const std::optional<platform::Display> primary = primaryDisplay();
    const QRectF frame = window ? WindowLayoutGeometry::ownWindowFrame(*window, primary) : QRectF();
    const quint32 number = window ? WindowLayoutGeometry::ownWindowNumber(*window) : 0;
    const std::optional<QSizeF> size = window ? restorableSize(number, frame.size()) : std::nullopt;
    if (!size) {
        dismiss();
        return;
    }
    QRectF visible = frame;
    if (m_deps.displays) {
        if (const auto screen = QuaymarkScreenSelection::containing(m_deps.displays->displays(), frame))
            visible = screen->visibleFrame;
        else if (primary)
            visible = primary->visibleFrame;
    }
    const QPointer<QWidget> guarded(window);
    m_sizeRecords.forget(number);
    dismiss();
    if (!guarded)
        return;
    const QRectF start(frame.center().x() - size->width() / 2, frame.center().y() - size->height() / 2, size->width(),
                       size->height());
    WindowLayoutGeometry::setOwnWindowFrame(
        *guarded, WindowLayoutFit::withinLimits(start, guarded->minimumSize(), guarded->maximumSize(), visible), primary);
}

} // namespace quaymark
