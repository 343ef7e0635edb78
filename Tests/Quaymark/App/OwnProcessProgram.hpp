#pragma once

// The built program started as its own process on a test's X server, as a user's session starts
// it: a home of the test's own with a private runtime folder, the X11 desktop, the test's bus.
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <utility>

namespace quaymark::testing {

// The session's variables of a program run in `home` on the bus at `busAddress`.
inline void useOwnSession(QProcessEnvironment& environment, const QTemporaryDir& home, const QString& busAddress)
{
    environment.insert(QStringLiteral("HOME"), home.path());
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUAYMARK_DESKTOP"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
}

// xterm's desktop entry as the only one the program reads: the data folders are one of the home's.
inline bool useOnlyXtermsEntry(QProcessEnvironment& environment, const QTemporaryDir& home)
{
    const QString applications = home.filePath(QStringLiteral("system/applications"));
    QFile entry(applications + QStringLiteral("/xterm.desktop"));
    if (!QDir().mkpath(applications) || !entry.open(QIODevice::WriteOnly))
        return false;
    entry.write("[Desktop Entry]\nType=Application\nName=XTerm\nExec=xterm\nIcon=xterm-color\nStartupWMClass=XTerm\n");
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), home.filePath(QStringLiteral("system")));
    return true;
}

// The program started with that environment; whether it wrote that its services started and
// `shows` held before it ended (two minutes at most).
inline bool startOwnProgram(QProcess& program, const QProcessEnvironment& environment, const QTemporaryDir& home,
                            const std::function<bool()>& shows)
{
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUAYMARK_APP_BINARY), {});
    if (!program.waitForStarted(20000))
        return false;
    const QString log = home.filePath(QStringLiteral(".local/state/quaymark/diagnostics.log"));
    const auto started = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("[INFO] Application services started\n");
    };
    processEventsUntil([&] { return program.state() != QProcess::Running || (started() && shows()); }, 120000);
    return program.state() == QProcess::Running && started() && shows();
}

// A right click where the pointer rests, and the pop-up it opens (a null frame where none
// showed in a minute), apart from `besides` and the pop-ups already there (some window managers
// keep override-redirect windows of their own; xfwm4 one off screen). `shown` gets the menu's
// pixels once they hold still: the menu takes the keyboard a moment after it shows (later on a
// busy machine), and each Down counts once the user sees its highlight move.
inline QRect rightClickForPopup(XTestKeyboard& user, QImage& shown, const QRect& besides = {})
{
    const QList<QRect> before = user.popupFrames();
    user.pressButton(3, true);
    user.pressButton(3, false);
    QRect menu;
    if (!processEventsUntil([&] {
            for (const QRect& frame : user.popupFrames())
                if (!before.contains(frame) && frame != besides)
                    menu = frame;
            return !menu.isNull();
        }, 60000))
        return {};
    shown = user.popupPixels(menu);
    processEventsUntil([&] {
        const QImage now = user.popupPixels(menu);
        return std::exchange(shown, now) == now && !now.isNull();
    }, 10000);
    return menu;
}

// `count` Downs typed to the open menu at `menu`, each counted once its highlight moved and came
// to rest, as the user sees it (`shown`: its pixels before the first).
inline void typeDownsTheMenuShows(XTestKeyboard& user, const QRect& menu, QImage& shown, int count)
{
    constexpr quint32 keysymDown = 0xff54;
    for (int step = 0, presses = 0; step < count; ++presses) {
        ASSERT_LT(presses, 20) << "the menu's highlight did not move for Down " << step + 1;
        user.press(keysymDown);
        user.release(keysymDown);
        if (processEventsUntil([&] { return user.popupPixels(menu) != shown; }, 5000)) {
            processEventsUntil([&] {
                const QImage now = user.popupPixels(menu);
                return std::exchange(shown, now) == now;
            }, 10000);
            ++step;
        }
    }
}

} // namespace quaymark::testing
