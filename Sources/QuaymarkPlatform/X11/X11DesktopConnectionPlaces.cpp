// Where each listed window stands in the desktop's snapshot, after a read.
#include "X11/X11DesktopConnection.hpp"

#include "X11/X11OrderEdit.hpp"

#include <QHash>
#include <QSet>

#include <utility>

namespace quaymark::platform {

void X11DesktopConnection::placeWindows(QHash<quint32, X11ClientWindow>& read, const QSet<quint32>& gone, X11DesktopChange& change)
{
    X11DesktopSnapshot& snapshot = m_snapshot;
    QList<X11ClientWindow>& windows = snapshot.windows;
    const qsizetype n = windows.size();
    const qsizetype m = m_order.size();
    // The windows between the common start and end of the snapshot and the order change; the rest
    // keep their places.
    X11OrderEdit edit = x11OrderEdit(n, m, [&](qsizetype i, qsizetype j) { return windows.at(i).id == m_order.at(j); });
    for (const quint32 id : gone) {
        const qsizetype at = snapshot.positions.value(id, -1);
        if (at < 0)
            continue;
        const qsizetype suffix = n - edit.prefix - edit.before;
        if (at < edit.prefix) {
            edit.before += edit.prefix - at;
            edit.after += edit.prefix - at;
            edit.prefix = at;
        } else if (at >= n - suffix) {
            edit.before += at - (n - suffix) + 1;
            edit.after += at - (n - suffix) + 1;
        }
    }
    bool small = snapshot.positions.size() == n && edit.before + edit.after <= x11SmallEdit;
    // The windows that stand there now: those listed that are read. A window listed twice is
    // placed by the whole pass.
    QList<quint32> placed;
    for (qsizetype j = edit.prefix; small && j < edit.prefix + edit.after; ++j) {
        const quint32 id = m_order.at(j);
        const qsizetype at = snapshot.positions.value(id, -1);
        const bool between = at >= edit.prefix && at < edit.prefix + edit.before;
        if (at >= 0 && !between) {
            small = false; // listed again outside
            break;
        }
        if (!read.contains(id) && !(between && !gone.contains(id)))
            continue;
        // The start and end stand in the snapshot: a window listed there again was caught above.
        small = !placed.contains(id);
        placed.append(id);
    }
    if (!small) {
        placeAllWindows(read, gone, change);
        return;
    }
    QList<qint32> released;
    QList<X11ClientWindow> between;
    between.reserve(placed.size());
    for (const quint32 id : std::as_const(placed)) {
        const qsizetype at = snapshot.positions.value(id, -1);
        if (const auto fresh = read.find(id); fresh != read.end()) {
            X11ClientWindow& window = *fresh;
            window.executable = executableOf(window.pid);
            if (at < 0) {
                holdProcess(window.pid);
                change.added.append(id);
            } else if (windows.at(at) != window) {
                if (windows.at(at).pid != window.pid) {
                    holdProcess(window.pid);
                    released.append(windows.at(at).pid);
                }
                change.before.insert(id, windows.at(at));
            }
            between.append(std::move(window));
            read.erase(fresh);
        } else {
            between.append(windows.at(at));
        }
    }
    for (qsizetype i = edit.prefix; i < edit.prefix + edit.before; ++i) {
        if (placed.contains(windows.at(i).id))
            continue;
        change.removed.append(windows.at(i));
        released.append(windows.at(i).pid);
        snapshot.positions.remove(windows.at(i).id);
    }
    change.orderChanged = placed.size() != edit.before;
    for (qsizetype k = 0; !change.orderChanged && k < placed.size(); ++k)
        change.orderChanged = placed.at(k) != windows.at(edit.prefix + k).id;
    // The records between are replaced; those after move when their count changed.
    const qsizetype kept = std::min(edit.before, between.size());
    for (qsizetype k = 0; k < kept; ++k)
        windows[edit.prefix + k] = std::move(between[k]);
    if (between.size() < edit.before)
        windows.remove(edit.prefix + kept, edit.before - kept);
    for (qsizetype k = kept; k < between.size(); ++k)
        windows.insert(edit.prefix + k, std::move(between[k]));
    for (qsizetype k = 0; k < placed.size(); ++k)
        snapshot.positions.insert(placed.at(k), edit.prefix + k);
    if (between.size() != edit.before)
        for (qsizetype i = edit.prefix + placed.size(); i < windows.size(); ++i)
            snapshot.positions.insert(windows.at(i).id, i);
    // The records read of windows that kept their places.
    for (auto it = read.begin(); it != read.end(); ++it) {
        const qsizetype at = snapshot.positions.value(it.key(), -1);
        if (at < 0)
            continue; // no longer listed
        X11ClientWindow& window = *it;
        window.executable = executableOf(window.pid);
        X11ClientWindow& current = windows[at];
        if (window == current)
            continue;
        if (window.pid != current.pid) {
            holdProcess(window.pid);
            released.append(current.pid);
        }
        change.before.insert(it.key(), current);
        current = std::move(window);
    }
    for (const qint32 pid : std::as_const(released))
        releaseProcess(pid);
}

void X11DesktopConnection::placeAllWindows(QHash<quint32, X11ClientWindow>& read, const QSet<quint32>& gone, X11DesktopChange& change)
{
    X11DesktopSnapshot& snapshot = m_snapshot;
    // Where each window stands now: a window listed twice stands where it first does.
    QHash<quint32, qsizetype> positions;
    positions.reserve(m_order.size());
    qsizetype count = 0;
    QList<quint32> ids;
    ids.reserve(m_order.size());
    for (const quint32 id : std::as_const(m_order)) {
        const bool known = read.contains(id) || (snapshot.positions.contains(id) && !gone.contains(id));
        if (!known)
            continue;
        if (!positions.contains(id))
            positions.insert(id, count);
        ids.append(id);
        ++count;
    }
    change.orderChanged = ids.size() != snapshot.windows.size();
    for (qsizetype i = 0; !change.orderChanged && i < ids.size(); ++i)
        change.orderChanged = ids.at(i) != snapshot.windows.at(i).id;
    // The records before: of the windows that went and of those that changed.
    QList<qint32> released;
    for (const X11ClientWindow& window : std::as_const(snapshot.windows)) {
        if (!positions.contains(window.id)) {
            change.removed.append(window);
            if (snapshot.positions.value(window.id) == &window - snapshot.windows.constData())
                released.append(window.pid);
        }
    }
    for (auto it = read.begin(); it != read.end(); ++it) {
        if (!positions.contains(it.key()))
            continue;
        X11ClientWindow& window = *it;
        window.executable = executableOf(window.pid);
        const X11ClientWindow* before = snapshot.window(it.key());
        if (!before) {
            holdProcess(window.pid);
            continue;
        }
        if (*before == window)
            continue;
        if (before->pid != window.pid) {
            holdProcess(window.pid);
            released.append(before->pid);
        }
        change.before.insert(it.key(), *before);
    }
    // Each record is moved once: a window listed again is copied from where it first stands.
    QList<X11ClientWindow> windows;
    windows.reserve(ids.size());
    for (const quint32 id : std::as_const(ids)) {
        const qsizetype at = positions.value(id);
        if (at < windows.size()) {
            windows.append(windows.at(at)); // listed again
            continue;
        }
        if (const auto fresh = read.find(id); fresh != read.end()) {
            if (!snapshot.positions.contains(id))
                change.added.append(id);
            windows.append(std::move(*fresh));
            continue;
        }
        windows.append(std::move(snapshot.windows[snapshot.positions.value(id)]));
    }
    snapshot.windows = std::move(windows);
    snapshot.positions = std::move(positions);
    for (const qint32 pid : std::as_const(released))
        releaseProcess(pid);
}

} // namespace quaymark::platform
