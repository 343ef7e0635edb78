#include "Views/Browsers/BrowserTabMenuEnvironment.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QApplication>
#include <QClipboard>

namespace quaymark {

void BrowserTabMenuEnvironment::soundBeep() const
{
    if (beep)
        beep();
    else
        QApplication::beep();
}

std::shared_ptr<const BrowserTabMenuEnvironment> BrowserTabMenuEnvironment::withDesktopDefaults(BrowserTabMenuEnvironment environment)
{
    if (!environment.copyText) {
        environment.copyText = [](const QString& text) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        };
    }
    if (!environment.beep)
        environment.beep = [] { QApplication::beep(); };
    if (!environment.sharingServices) {
        // What this desktop offers for a link: copying it.
        const auto copyText = environment.copyText;
        environment.sharingServices = [copyText](const QList<QUrl>&) {
            BrowserTabSharingService copyLink;
            copyLink.title = QuaymarkL10n::string(QStringLiteral("browser.share.copyLink"), QStringLiteral("Copy Link"));
            copyLink.image = QIcon::fromTheme(QStringLiteral("edit-copy"));
            copyLink.perform = [copyText](const QList<QUrl>& urls) {
                QStringList lines;
                for (const QUrl& url : urls)
                    lines.append(url.toString(QUrl::FullyEncoded));
                copyText(lines.join(QLatin1Char('\n')));
            };
            return QList<BrowserTabSharingService>{copyLink};
        };
    }
    return std::make_shared<const BrowserTabMenuEnvironment>(std::move(environment));
}

} // namespace quaymark
