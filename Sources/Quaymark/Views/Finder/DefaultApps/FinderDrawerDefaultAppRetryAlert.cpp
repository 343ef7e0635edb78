#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppRetryAlert.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/ApplicationPresence.hpp"

#include <QMessageBox>
#include <QPushButton>

namespace quaymark::FinderDrawerDefaultAppRetryAlert {

Texts texts(const FinderDrawerDefaultAppFailurePrompt& prompt)
{
    return {QuaymarkL10n::format(QStringLiteral("finder.defaultApp.systemFailure"), QStringLiteral("The default app for %@ wasn't changed to %@"),
                                 prompt.extensionText(), prompt.appName),
            QuaymarkL10n::string(QStringLiteral("finder.defaultApp.retryOrSkip"), QStringLiteral("Try again or skip this format"))};
}

Texts texts(const BrowserDefaultAppFailurePrompt& prompt)
{
    return {QuaymarkL10n::format(QStringLiteral("finder.defaultBrowser.systemFailure"), QStringLiteral("The default browser wasn't changed to %@"),
                                 prompt.name),
            QuaymarkL10n::format(QStringLiteral("finder.defaultBrowser.retryOrSkip"), QStringLiteral("Try again or skip the %@ change"), prompt.label)};
}

bool ask(const Texts& texts, platform::ApplicationPresence& presence, const VisibleAlert::ModalRunner& modal)
{
    QMessageBox alert(QMessageBox::Warning, QString(), texts.message);
    alert.setInformativeText(texts.informative);
    QPushButton* retry = alert.addButton(QuaymarkL10n::string(QStringLiteral("common.retry"), QStringLiteral("Try Again")), QMessageBox::AcceptRole);
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.skip"), QStringLiteral("Skip")), QMessageBox::RejectRole);
    alert.setDefaultButton(retry);
    VisibleAlert::run(alert, presence, modal);
    return alert.clickedButton() == retry;
}

namespace {
platform::ApplicationPresence& defaultAppAlertPresence()
{
    static platform::InMemoryApplicationPresence presence;
    return presence;
}
} // namespace

FinderDrawerDefaultAppFailureChoice askFile(const FinderDrawerDefaultAppFailurePrompt& prompt)
{
    platform::ApplicationPresence& presence = defaultAppAlertPresence();
    return ask(texts(prompt), presence) ? FinderDrawerDefaultAppFailureChoice::retry : FinderDrawerDefaultAppFailureChoice::skip;
}

BrowserDefaultAppFailureChoice askBrowser(const BrowserDefaultAppFailurePrompt& prompt)
{
    platform::ApplicationPresence& presence = defaultAppAlertPresence();
    return ask(texts(prompt), presence) ? BrowserDefaultAppFailureChoice::tryAgain : BrowserDefaultAppFailureChoice::skip;
}

} // namespace quaymark::FinderDrawerDefaultAppRetryAlert
