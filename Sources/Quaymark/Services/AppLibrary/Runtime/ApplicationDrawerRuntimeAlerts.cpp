#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeAlerts.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace quaymark {

namespace {

void openCentred(QMessageBox* alert, const QWidget* owner)
{
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->adjustSize();
    QRect area(0, 0, 1440, 900);
    if (QScreen* screen = QuaymarkWindowStyle::qtScreen(QuaymarkWindowStyle::interactionScreen()))
        area = screen->availableGeometry();
    const QSize size = alert->sizeHint();
    alert->move(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
    QuaymarkWindowStyle::keepInFrontOf(alert, owner);
    alert->open();
}

} // namespace

void ApplicationDrawerMessageBoxAlerts::show(const QString& title, const QString& message)
{
    auto* alert = new QMessageBox(QMessageBox::Information, title, title);
    alert->setObjectName(QStringLiteral("applicationDrawerRuntimeAlert"));
    alert->setInformativeText(message);
    alert->addButton(QuaymarkL10n::string(QStringLiteral("common.gotIt"), QStringLiteral("Got It")), QMessageBox::AcceptRole);
    openCentred(alert, m_owner ? m_owner() : nullptr);
}

void ApplicationDrawerMessageBoxAlerts::confirm(const QString& title, const QString& message, const QString& confirmTitle,
                                                const QString& cancelTitle, std::function<void(bool)> answered)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title);
    alert->setObjectName(QStringLiteral("applicationDrawerQuitConfirmation"));
    alert->setInformativeText(message);
    QPushButton* confirmButton = alert->addButton(confirmTitle, QMessageBox::AcceptRole);
    alert->addButton(cancelTitle, QMessageBox::RejectRole);
    alert->setDefaultButton(confirmButton);
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, confirmButton, answered = std::move(answered)](int) {
        if (answered)
            answered(alert->clickedButton() == confirmButton);
    });
    openCentred(alert, m_owner ? m_owner() : nullptr);
}

} // namespace quaymark
