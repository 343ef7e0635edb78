#include "Views/QuickSwitches/KeyboardScreenCleanModeDialogs.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <qcoro/qcorosignal.h>

namespace quaymark {

QCoro::Task<bool> KeyboardScreenCleanModeDialogs::confirmStart(QPointer<const QWidget> owner)
{
    auto* alert = new QMessageBox(QMessageBox::Information, QString(),
                                  QuaymarkL10n::text(QStringLiteral("cleanMode.confirm.title"), QStringLiteral("Start Cleaning Mode?")));
    alert->setObjectName(QLatin1String(confirmationName));
    alert->setInformativeText(QuaymarkL10n::text(QStringLiteral("cleanMode.confirm.message"),
                                                 QStringLiteral("The display will turn black and the keyboard will be disabled while you clean.")));
    QPushButton* continueButton = alert->addButton(QuaymarkL10n::text(QStringLiteral("common.continue"), QStringLiteral("Continue")), QMessageBox::AcceptRole);
    alert->addButton(QuaymarkL10n::text(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(continueButton);
    alert->setWindowFlag(Qt::WindowStaysOnTopHint);
    alert->adjustSize();
    QRect area(0, 0, 1440, 900);
    if (QScreen* screen = QuaymarkWindowStyle::qtScreen(QuaymarkWindowStyle::interactionScreen()))
        area = screen->availableGeometry();
    const QSize size = alert->sizeHint();
    alert->move(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
    const QPointer<QMessageBox> watched(alert);
    const QPointer<QPushButton> chosen(continueButton);
    bool confirmed = false;
    QObject::connect(alert, &QMessageBox::finished, alert, [&confirmed, watched, chosen](int) {
        confirmed = watched && chosen && watched->clickedButton() == chosen;
    });
    QuaymarkWindowStyle::keepInFrontOf(alert, owner.data());
    alert->open();
    alert->raise();
    alert->activateWindow();
    // Deleted after the answer: the wait resumes through the alert.
    co_await qCoro(alert, &QMessageBox::finished);
    if (watched)
        watched->deleteLater();
    co_return confirmed;
}

} // namespace quaymark
