#include "Services/Trash/TrashFinderPutBack.hpp"

#include "Services/Trash/TrashItemPathPolicy.hpp"

namespace quaymark::TrashFinderPutBack {

namespace {

QString joinedLines(std::initializer_list<const char*> lines)
{
    QStringList texts;
    for (const char* line : lines)
        texts.append(QString::fromUtf8(line));
    return texts.join(QLatin1Char('\n'));
}

// Denied and failed scripts end the operation; otherwise the output must be exactly "true".
std::optional<TrashItemActionResult> refusalOf(const TrashFinderScriptOutcome& outcome)
{
    if (outcome.result == TrashCommandResult::finderPermissionDenied)
        return TrashItemActionResult::finderPermissionDenied;
    if (outcome.result == TrashCommandResult::failed || outcome.output.trimmed() != QLatin1String("true"))
        return TrashItemActionResult::failed;
    return std::nullopt;
}

} // namespace

QString escapedPath(const QString& path)
{
    QString escaped = path;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

QString revealScript(const QString& path)
{
    return joinedLines({
                           "tell application \"Finder\"",
                           "    set targetItem to (POSIX file \"%1\") as alias",
                           "    activate",
                           "    reveal targetItem",
                           "    set targetPath to POSIX path of targetItem",
                           "    repeat 15 times",
                           "        try",
                           "            select targetItem",
                           "        end try",
                           "        set picked to (selection as list)",
                           "        -- 用路径比较；新系统 URL 属性直接 is 比较会判为不等。",
                           "        if (count of picked) is 1 then",
                           "            if (POSIX path of ((item 1 of picked) as alias)) is targetPath then return true",
                           "        end if",
                           "        delay 0.1",
                           "    end repeat",
                           "    return false",
                           "end tell",
                       })
        .arg(escapedPath(path));
}

QString selectionCheckScript(const QString& path)
{
    return joinedLines({
                           "tell application \"Finder\"",
                           "    -- 新系统 count of selection 不可靠，统一转成列表再数。",
                           "    set picked to (selection as list)",
                           "    if (count of picked) is not 1 then return false",
                           "    return (POSIX path of ((item 1 of picked) as alias)) is (POSIX path of ((POSIX file \"%1\") as alias))",
                           "end tell",
                       })
        .arg(escapedPath(path));
}

QString existenceScript(const QString& path)
{
    return QStringLiteral("tell application \"Finder\" to return exists (POSIX file \"%1\")").arg(escapedPath(path));
}

RunningAppInfo finderRecord(qint32 pid, std::optional<QUrl> bundleURL)
{
    RunningAppInfo finder;
    finder.id = QStringLiteral("trash-restore-finder");
    finder.pid = pid;
    finder.name = QStringLiteral("Finder");
    finder.bundleIdentifier = QStringLiteral("com.apple.finder");
    finder.bundleURL = std::move(bundleURL);
    finder.isActive = true;
    finder.isRunning = true;
    finder.isKeptInDock = false;
    finder.notificationBadgeCount = 0;
    return finder;
}

std::optional<AppMenuItem> putBackEntry(const QList<AppMenuItem>& menuBar, const QSet<QString>& titles)
{
    for (const AppMenuItem& menu : menuBar) {
        for (const AppMenuItem& entry : menu.children) {
            const bool commandDelete = entry.shortcut && entry.shortcut->virtualKey == putBackVirtualKey
                && entry.shortcut->modifiers == putBackModifiers;
            if (entry.isEnabled && entry.children.isEmpty() && titles.contains(entry.title) && commandDelete)
                return entry;
        }
    }
    return std::nullopt;
}

QSet<QString> putBackTitles(const QList<std::pair<QString, QHash<QString, QString>>>& tables)
{
    const QString key = QString::fromLatin1(putBackTitleKey);
    QSet<QString> titles;
    for (const auto& [language, table] : tables) {
        const auto text = table.constFind(key);
        if (text != table.cend() && *text != key)
            titles.insert(*text);
    }
    return titles;
}

TrashItemActionResult restore(const TrashItem& item, const QStringList& directories, TrashFinderAutomation& automation)
{
    if (!automation.isAccessibilityTrusted())
        return TrashItemActionResult::accessibilityPermissionDenied;
    if (!TrashItemPathPolicy::contains(item.url, directories))
        return TrashItemActionResult::failed;
    const QString path = item.url.toLocalFile();
    if (const auto refused = refusalOf(automation.runAppleScript(revealScript(path), revealTimeout)))
        return *refused;
    const std::optional<RunningAppInfo> finder = automation.runningFinder();
    if (!finder)
        return TrashItemActionResult::failed;
    const std::optional<AppMenuItem> entry = putBackEntry(automation.menuItems(*finder), automation.putBackTitles());
    if (!entry)
        return TrashItemActionResult::failed;
    if (const auto refused = refusalOf(automation.runAppleScript(selectionCheckScript(path), selectionCheckTimeout)))
        return *refused;
    if (!automation.perform(*entry, *finder))
        return TrashItemActionResult::failed;
    for (int attempt = 0; attempt < existenceChecks; ++attempt) {
        const TrashFinderScriptOutcome answer = automation.runAppleScript(existenceScript(path), existenceCheckTimeout);
        if (answer.result == TrashCommandResult::succeeded && answer.output.trimmed() == QLatin1String("false"))
            return TrashItemActionResult::succeeded;
        automation.wait(existenceCheckPause);
    }
    return TrashItemActionResult::failed;
}

} // namespace quaymark::TrashFinderPutBack
