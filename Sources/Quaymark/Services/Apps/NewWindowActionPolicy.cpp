#include "Services/Apps/NewWindowActionPolicy.hpp"

#include "Platform/Workspace/Workspace.hpp"

namespace quaymark {

const QSet<QString>& NewWindowActionPolicy::unsupportedBundleIdentifiers()
{
    static const QSet<QString> identifiers{
        QStringLiteral("com.apple.systempreferences"), QStringLiteral("com.apple.calculator"),
        QStringLiteral("com.apple.ActivityMonitor"),   QStringLiteral("com.apple.AppStore"),
        QStringLiteral("com.apple.clock"),             QStringLiteral("com.apple.AddressBook"),
        QStringLiteral("com.apple.Dictionary"),        QStringLiteral("com.apple.FontBook"),
        QStringLiteral("com.apple.Image_Capture"),     QStringLiteral("com.apple.Console"),
        QStringLiteral("com.apple.DiskUtility"),
    };
    return identifiers;
}

bool NewWindowActionPolicy::canShowNewWindowAction(const RunningAppInfo& app, const platform::Workspace* workspace)
{
    if (app.isRunning && workspace) {
        const auto running = workspace->application(app.pid);
        if (running && running->activationPolicy != platform::ActivationPolicy::Regular)
            return false;
    }
    if (!app.bundleIdentifier)
        return true;
    return !unsupportedBundleIdentifiers().contains(*app.bundleIdentifier);
}

const QSet<QString>& NewWindowMenuTitlePolicy::knownTitles()
{
    static const QSet<QString> titles{
        QStringLiteral("new window"), QStringLiteral("open new window"),
        QStringLiteral("新建窗口"),   QStringLiteral("新窗口"),
        QStringLiteral("打开新窗口"), QStringLiteral("打开新的窗口"),
        QStringLiteral("新建視窗"),   QStringLiteral("新視窗"),
        QStringLiteral("打開新視窗"), QStringLiteral("打開新的視窗"),
    };
    return titles;
}

QString NewWindowMenuTitlePolicy::normalized(const QString& title)
{
    QString text = title.trimmed();
    text.remove(QChar(0x2026));
    text.remove(QStringLiteral("..."));
    return text.toLower();
}

} // namespace quaymark
