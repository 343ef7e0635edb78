#pragma once

// A user at the started program's real X server: the pointer moved along a path, buttons and
// keys pressed through XTest, so every key goes to the window the server gives the keyboard to.
// The case's own step (its clock and events) runs after each move and each press.
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Support/Style/OwnNativeWindow.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Support/ServerPointerMoves.hpp"
#include "Support/UnchangedFor.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>

namespace quaymark::testing {

class X11StartupUser {
public:
    static constexpr quint32 keysymShift = 0xffe1;
    static constexpr quint32 keysymControl = 0xffe3;
    static constexpr quint32 keysymAlt = 0xffe9;
    static constexpr quint32 keysymBackSpace = 0xff08;
    static constexpr quint32 keysymReturn = 0xff0d;
    static constexpr quint32 keysymEscape = 0xff1b;
    static constexpr quint32 keysymLeft = 0xff51;
    static constexpr quint32 keysymRight = 0xff53;
    static constexpr quint32 keysymDown = 0xff54;

    explicit X11StartupUser(std::function<void()> step)
        : m_keyboard(qgetenv("DISPLAY"))
        , m_step(std::move(step))
    {
    }

    bool isConnected() const { return m_keyboard.isConnected(); }
    XTestKeyboard& keyboard() { return m_keyboard; }

    // From where the pointer is, in 8-pixel steps: after each, the events until the server has the
    // pointer there (a busy machine slows the test, never the hand), then one step of the case.
    // A point on no screen is one the pointer never reaches: the case fails there, at once.
    void moveAlong(QPoint to)
    {
        if (!QGuiApplication::screenAt(to)) {
            ADD_FAILURE() << "the pointer cannot go to " << to.x() << "," << to.y() << ": no screen shows that point";
            return;
        }
        m_keyboard.movePointerAlong({QCursor::pos(), to}, 8, [&](QPoint at) {
            const QDeadlineTimer deadline(30000);
            while (QCursor::pos() != at && !deadline.hasExpired()) {
                QCoreApplication::processEvents();
                QThread::msleep(1);
            }
            m_step();
        });
    }
    void click(quint8 button = 1)
    {
        m_keyboard.pressButton(button, true);
        m_step();
        m_keyboard.pressButton(button, false);
        m_step();
    }
    void key(quint32 keysym)
    {
        m_keyboard.press(keysym);
        m_step();
        m_keyboard.release(keysym);
        m_step();
    }
    // Keys held down in this order and let go in the reverse one (a modifier and a key).
    void chord(std::initializer_list<quint32> keysyms)
    {
        for (const quint32 down : keysyms)
            m_keyboard.press(down);
        for (auto up = std::rbegin(keysyms); up != std::rend(keysyms); ++up)
            m_keyboard.release(*up);
        m_step();
    }
    // Latin letters, digits and signs, whose keysyms are their own codes: a capital letter and a
    // sign of a key's upper half (on the server's US layout) typed with Shift held.
    void type(const QString& text)
    {
        static const QString shiftedSigns = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
        for (const QChar ch : text) {
            if (ch.isUpper() || shiftedSigns.contains(ch))
                chord({keysymShift, ch.unicode()});
            else
                key(ch.unicode());
        }
    }
    // A left click on the panel's shortcut of that drawer, once the panel shows it; whether it did.
    bool clickDrawerShortcut(DrawerShortcutKind kind)
    {
        // The tile's centre once the program's frame and the server's window agree and rest
        // there (the panel may still slide in, or its window manager place it).
        const auto tile = [kind]() -> std::optional<QPoint> {
            const auto frame = MainPanelIconFrames::shortcuts().screenFrame(drawerShortcutID(kind));
            if (!frame)
                return std::nullopt;
            return frame->center().toPoint();
        };
        const auto shown = [&]() -> std::optional<QPoint> {
            const auto centre = tile();
            QWindow* window = centre ? QGuiApplication::topLevelAt(*centre) : nullptr;
            if (!window || m_keyboard.rootOrigin(quint32(window->winId())) != window->geometry().topLeft())
                return std::nullopt;
            return centre;
        };
        if (!stepUntil([&] { return shown().has_value(); }) || !stepUntil(quaymark::testing::unchangedFor(10, shown)) || !shown())
            return false;
        moveAlong(*shown());
        click();
        return true;
    }
    // Where the server shows this point of the widget, once its window rests there (a window
    // manager may still place it, or its slide still run, after the program's own frame changed);
    // nullopt when the window does not come to rest or is gone. Its native window as it is now:
    // the toolkit may have made it again without telling the widget.
    std::optional<QPoint> onScreen(const QWidget* widget, QPoint point)
    {
        const QWidget* window = widget->window();
        const auto origin = [&] { return m_keyboard.rootOrigin(quint32(currentNativeWindow(window))); };
        if (!stepUntil(quaymark::testing::unchangedFor(10, origin)) || !origin())
            return std::nullopt;
        return *origin() + widget->mapTo(window, point);
    }
    // Whether the server and the program give this window the keyboard, in the time a busy
    // machine takes.
    bool holdsTheKeyboard(const QWindow* window)
    {
        return stepUntil([&] {
            return window && QGuiApplication::focusWindow() == window && m_keyboard.inputFocus() == quint32(window->winId());
        });
    }
    // Steps of the case until `done`, for up to half a minute.
    bool stepUntil(const std::function<bool()>& done, int milliseconds = 30000)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!done() && !deadline.hasExpired()) {
            m_step();
            QThread::msleep(2);
        }
        return done();
    }

    // The buttons the program sees held let go through the server: a case that failed with one
    // held leaves the next case of its group none on the same server.
    void releaseHeldButtons()
    {
        const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        for (const auto& [button, number] : {std::pair{Qt::LeftButton, 1}, std::pair{Qt::RightButton, 3}})
            if (buttons & button)
                m_keyboard.pressButton(quint8(number), false);
    }
    // Held buttons and an open menu let go of, for the next case of the group.
    void releaseButtonsAndMenus()
    {
        releaseHeldButtons();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::processEvents();
    }
    // The pointer moved along a path to that point of the screen; whether the program got the
    // server's event there (at once when the pointer is there already). When none came (seen on a
    // busy machine: the window's crossing came, its motions did not), the hand moves a pixel off
    // and back, twice at most, and says what the program had.
    bool moveOnto(QPoint to)
    {
        if (QCursor::pos() == to)
            return true;
        quaymark::testing::ServerPointerEvents seen(to);
        moveAlong(to);
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (stepUntil([&] { return seen.arrived; }, 10000))
                return true;
            const QWindow* modal = QGuiApplication::modalWindow();
            qWarning("moveOnto: no pointer event at %d,%d; %d seen, the last at %d,%d; modal window %s, pointer grabbed at the server %d",
                     to.x(), to.y(), seen.count, seen.last.x(), seen.last.y(), modal ? qPrintable(modal->objectName()) : "none",
                     m_keyboard.pointerGrabbedElsewhere());
            moveAlong(to + QPoint(1, 0));
            moveAlong(to);
        }
        return false;
    }
    // A click (the left button unless another is named) where the server shows this point of the
    // widget, once the widget's place in
    // its window and the window's place on the server rest, the pointer moved there along a path;
    // whether the program got the release with that widget under the pointer. A widget in a scroll
    // area is scrolled into view by the program (no wheel is part of the click).
    bool clickOn(QWidget* widget, QPoint point, quint8 button = 1)
    {
        const QPointer<QWidget> target(widget);
        // Again while waiting: a scroll area laid out late has no range to scroll by at first.
        const auto scrollIntoView = [&] {
            for (QWidget* up = target ? target->parentWidget() : nullptr; up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up))
                    scroll->ensureWidgetVisible(target, 0, 0);
        };
        const auto isUnder = [&](QPoint at) {
            QWidget* under = QApplication::widgetAt(at);
            return target && (under == target || target->isAncestorOf(under));
        };
        // Shown means mapped and on top there too: a window the server has placed may not show yet.
        const auto shown = [&]() -> std::optional<QPoint> {
            if (!target || !target->isVisible())
                return std::nullopt;
            scrollIntoView();
            const QWidget* window = target->window();
            const auto origin = m_keyboard.rootOrigin(quint32(currentNativeWindow(window)));
            if (!origin || !window->windowHandle() || !window->windowHandle()->isExposed())
                return std::nullopt;
            const QPoint at = *origin + target->mapTo(window, point);
            return isUnder(at) ? std::optional(at) : std::nullopt;
        };
        auto rests = quaymark::testing::unchangedFor(10, shown);
        if (!stepUntil([&] { return rests() && shown(); })) {
            const QWidget* window = target ? target->window() : nullptr;
            const auto origin = window ? m_keyboard.rootOrigin(quint32(currentNativeWindow(window))) : std::nullopt;
            const QPoint at = origin ? *origin + target->mapTo(window, point) : QPoint();
            QWidget* under = QApplication::widgetAt(at);
            qWarning("clickOn: the widget does not rest on the screen, or not on top there: %s, exposed %d, at %d,%d %s",
                     target && target->isVisible() ? "visible" : "hidden",
                     window && window->windowHandle() && window->windowHandle()->isExposed(), at.x(), at.y(),
                     under ? under->metaObject()->className() : "no widget");
            return false;
        }
        const QPoint at = *shown();
        moveAlong(at);
        if (QCursor::pos() != at || !isUnder(at)) {
            QWidget* under = QApplication::widgetAt(at);
            qWarning("clickOn: at %d,%d the pointer is at %d,%d over %s, the widget now shown at %s", at.x(), at.y(),
                     QCursor::pos().x(), QCursor::pos().y(), under ? under->metaObject()->className() : "no widget",
                     shown() ? qPrintable(QStringLiteral("%1,%2").arg(shown()->x()).arg(shown()->y())) : "nowhere");
            return false;
        }
        quaymark::testing::ServerButtonReleases releases;
        click(button);
        return stepUntil([&] { return releases.count > 0; });
    }

private:
    XTestKeyboard m_keyboard;
    std::function<void()> m_step;
};

} // namespace quaymark::testing
