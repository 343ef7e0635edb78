#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>

namespace quaymark {

// KWin tells XWayland no leave when the pointer goes from an X11 window to a Wayland window or to
// none, but its own scripts see every pointer move. While the pointer is in one of the program's
// windows, a small KWin script (loaded through KWin's scripting interface on the session bus)
// watches the pointer and calls back once it is outside that window's frame; then it is done.
// Armed again for each window the pointer enters; unloaded when disarmed. Nothing runs while the
// pointer is elsewhere. Main thread; every bus call is sent without waiting.
class KWinPointerLeaveScript final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quaymark.PointerLeave")
public:
    static constexpr const char* objectPath = "/org/quaymark/PointerLeave";
    static constexpr const char* pluginName = "quaymark-pointer-leave";

    // scriptFolder: where the script file is written (the user's runtime folder), readable by KWin.
    KWinPointerLeaveScript(QDBusConnection bus, QString scriptFolder, std::function<void()> onLeft, QObject* parent = nullptr);
    ~KWinPointerLeaveScript() override;

    // Whether the bus took the object the script calls back.
    bool isReady() const { return m_ready; }
    // Watches for the pointer outside this frame (KWin's pixels); the previous watch goes.
    void arm(const QRect& frame);
    void disarm();

    // The script for a frame, calling back on the bus name given with its arming's number.
    static QByteArray script(const QRect& frame, const QString& busName, int arming);

public Q_SLOTS:
    // The script's call back: the pointer left the frame armed. Only the script of the arming in
    // force counts: one armed before may still call back before KWin unloads it.
    Q_SCRIPTABLE void left(int arming);

    // The file an arming's script is written to, and the name KWin loads it by.
    QString scriptPath(int arming) const;
    static QString loadedName(int arming);

private:
    void send(const QString& method, const QVariantList& arguments);

    QDBusConnection m_bus;
    QString m_scriptFolder;
    std::function<void()> m_onLeft;
    bool m_ready = false;
    bool m_armed = false;
    int m_arming = 0;
};

} // namespace quaymark
