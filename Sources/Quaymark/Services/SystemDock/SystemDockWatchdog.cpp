#include "Services/SystemDock/SystemDockWatchdog.hpp"

#include <QLocale>

namespace quaymark::SystemDockWatchdog {

namespace {

const QByteArray restoredText = QByteArrayLiteral("restored");
const QByteArray restartPrefix = QByteArrayLiteral("restart:");
const QString absent = QStringLiteral("-");

} // namespace

QString script()
{
    return QStringLiteral(R"(IFS= read -r command || command=""
case "$command" in
  restored) exit 0 ;;
  restart:*)
    marker="${command#restart:}"
    count=0
    while [ -e "$marker" ] && [ "$count" -lt "$7" ]; do
      sleep 0.1
      count=$((count + 1))
    done
    [ ! -e "$marker" ] && exit 0
    ;;
esac
if [ "$2" = "-" ]; then "$8" delete "$1" autohide >/dev/null 2>&1 || :; else "$8" write "$1" autohide -bool "$2"; fi
if [ "$3" = "-" ]; then "$8" delete "$1" autohide-delay >/dev/null 2>&1 || :; else "$8" write "$1" autohide-delay -float "$3"; fi
if [ "$4" = "-" ]; then "$8" delete "$1" autohide-time-modifier >/dev/null 2>&1 || :; else "$8" write "$1" autohide-time-modifier -float "$4"; fi
"$5" "$6" >/dev/null 2>&1 || :)");
}

QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QStringList shellArguments(const QString& domain, const DockSettingsBackup& backup, const Tools& tools, int rounds)
{
    const QString flag = backup.autohide ? (*backup.autohide ? QStringLiteral("true") : QStringLiteral("false")) : absent;
    const QString delay = backup.autohideDelay ? numberText(*backup.autohideDelay) : absent;
    const QString modifier = backup.autohideTimeModifier ? numberText(*backup.autohideTimeModifier) : absent;
    return {QStringLiteral("-c"), script(), QLatin1String(processName), domain, flag, delay, modifier,
            tools.restartProgram, tools.restartArgument, QString::number(rounds), tools.preferenceTool};
}

Command parse(const QByteArray& input)
{
    // `read` without a line end fails, and the script takes an empty command.
    const qsizetype end = input.indexOf('\n');
    if (end < 0)
        return {};
    const QByteArray line = input.left(end);
    if (line.contains('\0'))
        return {};
    if (line == restoredText)
        return {Command::Kind::Restored, {}};
    if (line.startsWith(restartPrefix))
        return {Command::Kind::Restart, QString::fromUtf8(line.mid(restartPrefix.size()))};
    return {};
}

QByteArray restoredLine()
{
    return restoredText + '\n';
}

std::optional<QByteArray> restartLine(const QString& markerPath)
{
    if (!markerPath.startsWith(QLatin1Char('/')) || markerPath.contains(QLatin1Char('\n')) || markerPath.contains(QChar(0)))
        return std::nullopt;
    return restartPrefix + markerPath.toUtf8() + '\n';
}

} // namespace quaymark::SystemDockWatchdog
