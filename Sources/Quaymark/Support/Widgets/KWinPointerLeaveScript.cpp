#include "Support/Widgets/KWinPointerLeaveScript.hpp"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <utility>

namespace quaymark {

namespace {

const QString kLeaveScriptKWinService = QStringLiteral("org.kde.KWin");
const QString kLeaveScriptScriptingPath = QStringLiteral("/Scripting");
const QString kLeaveScriptScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

} // namespace

KWinPointerLeaveScript::KWinPointerLeaveScript(QDBusConnection bus, QString scriptFolder, std::function<void()> onLeft, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_onLeft(std::move(onLeft))
{
    if (!m_bus.isConnected() || scriptFolder.isEmpty())
        return;
    m_scriptFolder = scriptFolder;
    m_ready = m_bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots);
}

KWinPointerLeaveScript::~KWinPointerLeaveScript()
{
    disarm();
    if (m_ready)
        m_bus.unregisterObject(QLatin1String(objectPath));
}

QByteArray KWinPointerLeaveScript::script(const QRect& frame, const QString& busName, int arming)
{
    // Numbers and the bus's own name only: nothing else goes into the script's text.
    QString name = busName;
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.:-]")));
    return QStringLiteral("(function () {\n"
                          "    var done = false;\n"
                          "    function moved() {\n"
                          "        var at = workspace.cursorPos;\n"
                          "        if (done || (at.x >= %1 && at.x < %2 && at.y >= %3 && at.y < %4))\n"
                          "            return;\n"
                          "        done = true;\n"
                          "        workspace.cursorPosChanged.disconnect(moved);\n"
                          "        callDBus('%5', '%6', 'org.quaymark.PointerLeave', 'left', %7);\n"
                          "    }\n"
                          "    workspace.cursorPosChanged.connect(moved);\n"
                          // KWin may run the script after the pointer has left: where it is now
                          // counts as a move.
                          "    moved();\n"
                          "})();\n")
        .arg(frame.left())
        .arg(qint64(frame.left()) + frame.width())
        .arg(frame.top())
        .arg(qint64(frame.top()) + frame.height())
        .arg(name, QLatin1String(objectPath))
        .arg(arming)
        .toUtf8();
}

void KWinPointerLeaveScript::send(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kLeaveScriptKWinService, kLeaveScriptScriptingPath, kLeaveScriptScriptingInterface, method);
    message.setArguments(arguments);
    m_bus.asyncCall(message);
}

void KWinPointerLeaveScript::arm(const QRect& frame)
{
    if (!m_ready || frame.isEmpty())
        return;
    disarm();
    const int arming = m_arming + 1;
    QSaveFile file(scriptPath(arming));
    if (!file.open(QIODevice::WriteOnly) || file.write(script(frame, m_bus.baseService(), arming)) < 0 || !file.commit())
        return;
    m_arming = arming;
    m_armed = true;
    // One connection's calls reach KWin in order: the old script goes before the new one runs.
    // Each arming has its own name and file: KWin drops an unloaded script only later, and reads
    // a file when it runs it.
    send(QStringLiteral("loadScript"), {scriptPath(arming), loadedName(arming)});
    send(QStringLiteral("start"), {});
}

void KWinPointerLeaveScript::disarm()
{
    if (!m_armed)
        return;
    m_armed = false;
    send(QStringLiteral("unloadScript"), {loadedName(m_arming)});
}

QString KWinPointerLeaveScript::scriptPath(int arming) const
{
    // Two files in turn: the one before may still be read.
    return QDir(m_scriptFolder).filePath(QStringLiteral("quaymark-pointer-leave-%1.js").arg(arming % 2));
}

QString KWinPointerLeaveScript::loadedName(int arming)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(pluginName)).arg(arming);
}

void KWinPointerLeaveScript::left(int arming)
{
    if (!m_armed || arming != m_arming)
        return;
    disarm();
    if (m_onLeft)
        m_onLeft();
}

} // namespace quaymark
