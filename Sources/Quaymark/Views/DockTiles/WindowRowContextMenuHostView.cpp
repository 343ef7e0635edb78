#include "Views/DockTiles/WindowRowContextMenuHostView.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Localization/DesktopSessionWords.hpp"
#include "Views/DockTiles/AppContextMenuPresentation.hpp"

#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace quaymark {

namespace {

const char* const windowRowHostObjectName = "windowRowContextMenuHostView";

} // namespace

WindowRowContextMenuHostView::WindowRowContextMenuHostView(QWidget& row)
    : MenuGestureHost(row, windowRowHostObjectName)
{
}

WindowRowContextMenuHostView* WindowRowContextMenuHostView::of(const QWidget& row)
{
    return find<WindowRowContextMenuHostView>(row, windowRowHostObjectName);
}

WindowRowContextMenuHostView* WindowRowContextMenuHostView::install(QWidget& row, Binding binding)
{
    WindowRowContextMenuHostView* host = findOrMake<WindowRowContextMenuHostView>(row, windowRowHostObjectName);
    host->m_binding = std::move(binding);
    return host;
}

WindowRowContextMenuHostView::CopyPath WindowRowContextMenuHostView::copyPathAction(
    const std::optional<WindowInfo>& window, const std::function<void(const WindowInfo&)>& copyPathForFinderWindow)
{
    // Finder's windows on the demo desktop; the file manager's where it tells its windows' folders.
    const QString fileManager = QuaymarkDesktopWords::folderWindowsApplication();
    const bool folderWindow = window && (window->bundleIdentifier == finderBundleIdentifier
                                         || (!fileManager.isEmpty() && window->bundleIdentifier == fileManager));
    if (!folderWindow || !copyPathForFinderWindow)
        return {};
    return [copy = copyPathForFinderWindow, finderWindow = *window] { copy(finderWindow); };
}

bool WindowRowContextMenuHostView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        notePress(false);
        const QPoint point = mouse->position().toPoint();
        if (!m_target->rect().contains(point))
            return false;
        if (mouse->button() == Qt::RightButton) {
            QuaymarkDiagnostics::debug(QStringLiteral("window_row_context_menu_hit_test result=accepted"));
            QuaymarkDiagnostics::debug(QStringLiteral("window_row_context_menu_event=right_mouse_down"));
            const bool opened = showMenu(point);
            notePress(opened);
            return opened;
        }
        return mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) && showMenu(point);
    }
    return isContextMenuAfterPress(event);
}

bool WindowRowContextMenuHostView::showMenu(QPoint point)
{
    if (!m_binding.app || !m_binding.makeMenu) {
        QuaymarkDiagnostics::debug(QStringLiteral("window_row_context_menu_skipped reason=missing_binding"));
        return false;
    }
    QMenu* menu = m_binding.makeMenu(*m_binding.app, m_binding.window,
                                     copyPathAction(m_binding.window, m_binding.copyPathForFinderWindow));
    if (!menu)
        return false;
    QuaymarkDiagnostics::debug(QStringLiteral("window_row_context_menu_created items=%1").arg(menu->actions().size()));
    m_shownMenu = menu;
    popUpAppContextMenu(menu, m_target, QPointF(point));
    return true;
}

} // namespace quaymark
