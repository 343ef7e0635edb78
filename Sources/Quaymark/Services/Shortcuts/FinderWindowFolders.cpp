#include "Services/Shortcuts/FinderWindowFolders.hpp"

#include "Models/Shortcuts/OpenItemKey.hpp"
#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/System/Permissions.hpp"

#include <QStringDecoder>
#include <QStringList>

namespace quaymark::FinderWindowFolders {

QString script()
{
    return QStringList{
        QStringLiteral("tell application \"Finder\""),
        QStringLiteral("    set out to \"\""),
        QStringLiteral("    repeat with w in Finder windows"),
        QStringLiteral("        try"),
        QStringLiteral("            set out to out & POSIX path of (target of w as alias) & linefeed"),
        QStringLiteral("        end try"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    return out"),
        QStringLiteral("end tell"),
    }.join(QLatin1Char('\n'));
}

QSet<QString> parse(const QByteArray& answer)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(answer);
    if (decoder.hasError())
        return {};
    QSet<QString> keys;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (keys.size() >= maximumFolders)
            break;
        if (line.startsWith(QLatin1Char('/')) && !line.contains(QChar(0)))
            keys.insert(openItemKey(line.toString()));
    }
    return keys;
}

QSet<QString> read(platform::FileManagerScripting& scripting, const platform::Permissions* permissions)
{
    if (!permissions || permissions->automationStatus(platform::fileManagerBundleIdentifier) != platform::PermissionStatus::Allowed)
        return {};
    const platform::FileManagerScriptRun run = scripting.run(QStringLiteral("AppleScript"), script(), timeout);
    if (!run.finished || run.exitStatus != 0)
        return {};
    return parse(run.standardOutput);
}

} // namespace quaymark::FinderWindowFolders
