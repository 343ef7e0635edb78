#pragma once

// The files drawer as start-up builds it, on a real X server: the screens and the pointer are the
// server's, and every click goes through XTest to where the server shows its target, the pointer
// moved there along a path. Skipped without an X server (the cases run in their own Xvfb groups).
#include "Quaymark/App/Finder/FinderDrawerStartupFixture.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/ServerPointerMoves.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace quaymark {

class FinderDrawerOnX11Fixture : public FinderDrawerStartupFixture {
protected:
    // A press that lands where a menu runs a loop of its own (a click gone astray) would hold the
    // case there: while a press is out, such a menu is closed after half a minute.
    struct NestedMenuWatch {
        NestedMenuWatch()
        {
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, [] {
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
            });
            timer.start(30000);
        }
        QTimer timer;
    };

    using User = quaymark::testing::X11StartupUser;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs in the files drawer's OnX11 groups under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        FinderDrawerStartupFixture::SetUp();
        if (!HasFatalFailure())
            stillDrawers();
    }
    // The frames change without sliding (slides run on the real clock, under the hand).
    void stillDrawers()
    {
        for (HoverDrawerOwner* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // A case that failed while the hand held a button or a key lets go of it: the next case of
    // the group starts on the same server.
    void TearDown() override
    {
        if (user.isConnected()) {
            user.releaseHeldButtons();
            const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
            if (held & Qt::ShiftModifier)
                user.keyboard().release(User::keysymShift);
            if (held & Qt::ControlModifier)
                user.keyboard().release(User::keysymControl);
            QCoreApplication::processEvents();
        }
        FinderDrawerStartupFixture::TearDown();
    }

    // The program's clock (by `stepTime`), its workers and its events, once.
    void step()
    {
        scheduler.advance(stepTime);
        settle();
    }
    bool stepUntil(const std::function<bool()>& done) { return user.stepUntil(done); }

    // The files drawer opened as a user does: the panel shown, a click on its Files shortcut
    // through the server (in place of the fixture's menu action).
    void showFiles()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(stepUntil([&] { return panel.isShown(); })) << "the panel did not show";
        FinderDrawerController& finder = drawers->finder();
        if (!finder.isVisible()) {
            ASSERT_TRUE(user.clickDrawerShortcut(DrawerShortcutKind::finder)) << "the Files shortcut did not come to rest on screen";
        }
        ASSERT_TRUE(stepUntil([&] { return finder.isVisible() && finder.contentHost(); })) << "the click opened no files drawer";
        // The click's own show gives the drawer the keyboard; a hover may have shown it before.
        auto* window = dynamic_cast<QWidget*>(finder.drawer().panel());
        ASSERT_TRUE(window && user.holdsTheKeyboard(window->windowHandle())) << "the drawer did not take the keyboard";
        settle();
    }
    // "Show Files", and the hand in the drawer at once (a path from where the pointer rests would
    // leave it outside for longer than the drawer's close delay); the drawer's view.
    FinderDrawerViewWidget* showFilesAndEnter()
    {
        showFiles();
        FinderDrawerController& finder = drawers->finder();
        auto* window = dynamic_cast<QWidget*>(finder.drawer().panel());
        if (!finder.isVisible() || !window || !finder.contentHost())
            return nullptr;
        const auto centre = user.onScreen(window, window->rect().center());
        if (!centre || !quaymark::testing::moveServerPointer(user.keyboard(), *centre))
            return nullptr;
        step();
        return finder.contentHost()->findChild<FinderDrawerViewWidget*>();
    }
    // The drawer shown, the hand in it, and unfolded into its columns by a click on its button.
    FinderDrawerViewWidget* showUnfolded()
    {
        scheduler.advance(std::chrono::seconds(4));
        settle();
        FinderDrawerViewWidget* view = showFilesAndEnter();
        return view && unfold(view) ? view : nullptr;
    }
    // A click on the folded drawer's unfold button; whether it shows the columns.
    bool unfold(FinderDrawerViewWidget* view)
    {
        if (!click(view->unfoldButton()))
            return false;
        // The columns follow the unfold's animation (1.3 s).
        scheduler.advance(std::chrono::milliseconds(1400));
        settle();
        return view->state().presentation() == FinderDrawerView::Presentation::browsing;
    }

    // The pointer moved along a path to where the server shows the widget's point, and a button
    // pressed and let go there (with keys held while it is); whether the program had the release.
    bool click(const QWidget* widget, QPoint at, quint8 button = 1, std::initializer_list<quint32> held = {})
    {
        if (!moveTo(widget, at))
            return false;
        quaymark::testing::ServerButtonReleases releases;
        const NestedMenuWatch watch;
        for (const quint32 key : held)
            user.keyboard().press(key);
        user.click(button);
        const bool released = stepUntil([&] { return releases.count > 0; });
        for (const quint32 key : held)
            user.keyboard().release(key);
        settle();
        return released;
    }
    bool click(const QWidget* widget) { return widget && click(widget, widget->rect().center()); }
    // A click on the centre of the widget `find` gives, found anew when the program built it
    // again before the hand got there (a listing that came in rebuilds the headers).
    bool click(const std::function<QWidget*()>& find)
    {
        return anew(find, [&](QWidget* target) { return click(target); });
    }
    // `act` on the widget `find` gives, up to five times while the widget goes before the hand
    // gets there; whether `act` succeeded.
    template <typename Act>
    auto anew(const std::function<QWidget*()>& find, Act act) -> decltype(act(nullptr))
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QWidget* target = nullptr;
            if (!stepUntil([&] { return (target = find()); }))
                return {};
            const QPointer<QWidget> alive(target);
            auto done = act(target);
            if (done || alive)
                return done;
        }
        return {};
    }
    // The pointer along a path to where the server shows the widget's point; false when the
    // widget goes before its window rests (the program built it again).
    bool moveTo(const QWidget* widget, QPoint at)
    {
        const auto point = onScreen(widget, at);
        if (!point)
            return false;
        user.moveAlong(*point);
        return true;
    }
    // As moveTo, and then until the program has the server's event of the pointer there: a busy
    // machine may hand the program the last motions well after the server moved the pointer.
    bool moveOnto(const QWidget* widget, QPoint at)
    {
        const auto point = onScreen(widget, at);
        return point && user.moveOnto(*point);
    }
    // Where the server shows the widget's point; none when the widget goes before its window
    // rests.
    std::optional<QPoint> onScreen(const QWidget* widget, QPoint at)
    {
        if (!widget)
            return std::nullopt;
        const QPointer<const QWidget> target(widget);
        const QWidget* window = widget->window();
        const auto origin = user.onScreen(window, QPoint());
        if (!origin || !target)
            return std::nullopt;
        return *origin + widget->mapTo(window, at);
    }
    // The popup menu the program shows, once it shows.
    QMenu* shownMenu()
    {
        QMenu* found = nullptr;
        stepUntil([&] {
            found = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return found && found->isVisible();
        });
        return found && found->isVisible() ? found : nullptr;
    }
    // The entry of that text in the shown menu, clicked where the menu draws it.
    bool choose(QMenu* menu, const QString& text)
    {
        QAction* entry = menuAction(menu, text);
        return entry && click(menu, menu->actionGeometry(entry).center());
    }
    // The submenu of an entry opened with the pointer resting on the entry, then the pointer across
    // into it, and the submenu's entry clicked.
    bool chooseInSubmenu(QMenu* menu, const QString& entry, const QString& text)
    {
        QAction* parent = menuAction(menu, entry);
        if (!parent || !parent->menu() || !moveTo(menu, menu->actionGeometry(parent).center()))
            return false;
        QMenu* submenu = parent->menu();
        if (!stepUntil([&] { return submenu->isVisible(); }))
            return false;
        QAction* chosen = menuAction(submenu, text);
        if (!chosen)
            return false;
        // Straight across first, along the entry's own row, so the path crosses no other entry.
        const QRect inner = submenu->geometry().adjusted(8, 0, -8, 0);
        const int x = inner.left() > menu->geometry().left() ? inner.left() : inner.right();
        if (!moveTo(menu, QPoint(x - menu->geometry().left(), menu->actionGeometry(parent).center().y())))
            return false;
        return click(submenu, submenu->actionGeometry(chosen).center());
    }
    // A right click through the server: the menu the program opens on its press (the context-menu
    // event Qt makes of it), once the button is let go.
    QMenu* rightClickMenu(const QWidget* widget, QPoint at)
    {
        if (!moveTo(widget, at))
            return nullptr;
        const NestedMenuWatch watch;
        user.keyboard().pressButton(3, true);
        QMenu* menu = shownMenu();
        user.keyboard().pressButton(3, false);
        step();
        return menu;
    }
    static QAction* menuAction(QMenu* menu, const QString& text)
    {
        if (!menu)
            return nullptr;
        for (QAction* candidate : menu->actions())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

    User user{[this] { step(); }};
    std::chrono::milliseconds stepTime{20};
};

} // namespace quaymark
