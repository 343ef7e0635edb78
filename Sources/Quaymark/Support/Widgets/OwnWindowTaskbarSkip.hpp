#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QSet>

#include <vector>

class QWidget;
class QWindow;

namespace quaymark {

// Keeps the program's frameless windows (the panel, its drawers, the cards and previews, the edge
// strips) out of the user's taskbar and pager: they carry the window manager's skip-taskbar and
// skip-pager states (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER). Each is set in the
// window's state before it maps (the toolkit keeps states it did not set), and again for the shown
// ones when another window manager announces itself (_NET_SUPPORTING_WM_CHECK changes), which
// reads the states as it takes the windows in: in the property, and through the window manager's
// state message for one that took them already. A window the toolkit makes anew gets them before
// it maps, and one mapped without them, or whose states the window manager writes away while it
// shows, gets them through the message. The program's windows of
// their own (settings, editors) stay listed. On the application's own X connection; main thread;
// does nothing off X11.
class OwnWindowTaskbarSkip final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit OwnWindowTaskbarSkip(QObject* parent = nullptr);
    ~OwnWindowTaskbarSkip() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether a window of these flags is kept out of the taskbar and the pager.
    static bool skips(Qt::WindowFlags flags);
    // The program's window of this X id that is kept out of them; none for any other.
    static QWindow* skippingWindow(quint32 window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's _NET_WM_STATE as the server holds it now, and whether it has both skip states.
    std::vector<quint32> states(quint32 window) const;
    bool carriesSkipStates(quint32 window) const;
    void markUnmapped(quint32 window);
    void markShown(quint32 window);

    void* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_state = 0, m_skipTaskbar = 0, m_skipPager = 0, m_check = 0;
    QSet<quint32> m_shown; // the shown windows marked: the program's own, a few dozen at most
    QHash<quint32, int> m_askedAgain; // of the shown ones, how often each asked again since its map
};

} // namespace quaymark
