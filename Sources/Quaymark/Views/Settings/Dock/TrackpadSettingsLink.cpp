#include "Views/Settings/Dock/TrackpadSettingsLink.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPointer>
#include <qcoro/qcorotask.h>

namespace quaymark {

namespace TrackpadSettingsLink {

namespace {

const QString paneScheme = QStringLiteral("x-apple.systempreferences");

QCoro::Task<void> openPane(std::shared_ptr<platform::SettingsPanes> panes, QString settingsID)
{
    // The result is not looked at: a page that cannot open shows nothing.
    static_cast<void>(co_await panes->open(settingsID));
}

} // namespace

QStringList paneAddresses()
{
    return {QStringLiteral("x-apple.systempreferences:com.apple.Trackpad-Settings.extension"),
            QStringLiteral("x-apple.systempreferences:com.apple.preference.trackpad")};
}

QStringList paneCandidates()
{
    QStringList ids;
    for (const QString& text : paneAddresses()) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != paneScheme || url.path().isEmpty())
            continue;
        ids.append(url.path());
    }
    return ids;
}

void openTrackpadSettings(const std::shared_ptr<platform::SettingsPanes>& panes)
{
    const QStringList candidates = paneCandidates();
    if (!panes || candidates.isEmpty())
        return;
    openPane(panes, candidates.first());
}

QString helpText()
{
    const QString help = QuaymarkDesktopWords::text(
        QStringLiteral("settings.shortcuts.apps.gesture.help"),
        QStringLiteral("Turn off the system pinch gesture in System Settings > Trackpad > More Gestures (“Launchpad,” or "
                       "“Show Desktop” if the “Launchpad” option isn’t available). "),
        QStringLiteral("Turn off the desktop's own pinch gesture in its touchpad settings, if it has one. "));
    const QString open = QuaymarkL10n::string(QStringLiteral("common.openSettings"), QStringLiteral("Open Settings"));
    return help.toHtmlEscaped() + QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                                      .arg(address, QuaymarkThemeColors::accentLink().resolve().name(QColor::HexRgb),
                                           open.toHtmlEscaped());
}

bool handle(const QUrl& link, const std::function<void()>& openTrackpad, const std::function<void(const QUrl&)>& openOther)
{
    if (!link.scheme().isEmpty() && link.scheme() == scheme) {
        if (openTrackpad)
            openTrackpad();
        return true;
    }
    if (openOther)
        openOther(link);
    return false;
}

} // namespace TrackpadSettingsLink

} // namespace quaymark
