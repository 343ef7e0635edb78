#include "Stores/AppFeatureName.hpp"

#include "Localization/QuaymarkL10n.hpp"

// The first lookup of each name is kept: a later change of language does not rename a feature
// mid-session.
namespace quaymark::AppFeatureName {

QString readBrowserTabs()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.readBrowserTabs"), QStringLiteral("Read Browser Tabs"));
    return name;
}

QString switchBrowserTab()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.switchBrowserTab"), QStringLiteral("Switch Browser Tab"));
    return name;
}

QString closeBrowserTab()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.closeBrowserTab"), QStringLiteral("Close Browser Tab"));
    return name;
}

QString newBrowserTab()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.newBrowserTab"), QStringLiteral("New Browser Tab"));
    return name;
}

QString refreshBrowserTab()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.refreshBrowserTab"), QStringLiteral("Refresh Browser Tab"));
    return name;
}

QString duplicateBrowserTab()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.duplicateBrowserTab"), QStringLiteral("Duplicate Browser Tab"));
    return name;
}

QString openBrowserTabPrivate()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.openBrowserTabPrivate"), QStringLiteral("Open Browser Tab in Private Window"));
    return name;
}

QString closeBrowserTabs()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.closeBrowserTabs"), QStringLiteral("Close Browser Tabs"));
    return name;
}

QString manageBrowserTabs()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.manageBrowserTabs"), QStringLiteral("Manage Browser Tabs"));
    return name;
}

QString moveBrowserTab()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.moveBrowserTab"), QStringLiteral("Move Browser Tab"));
    return name;
}

QString closeWindow()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.closeWindow"), QStringLiteral("Close Window"));
    return name;
}

QString newWindow()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.newWindow"), QStringLiteral("New Window"));
    return name;
}

QString activateWindow()
{
    static const QString name = QuaymarkL10n::string(QStringLiteral("feature.activateWindow"), QStringLiteral("Activate Window"));
    return name;
}

} // namespace quaymark::AppFeatureName
