#include "Services/Permissions/Alerts/SystemPermissionAlertService.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

using namespace quaymark;

TEST(SystemPermissionAlertService, RecognisesARefusedEventInAnErrorText)
{
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        {"execution error: Not authorized to send Apple events to Safari. (-1743)", true},
        {"error -1743", true},
        {"NOT AUTHORIZED", true},
        {"Operation not permitted", true},
        {"The operation is Not Permitted here", true},
        {"未获授权给“Safari”发送 Apple 事件。", true},
        {"你没有权限。", true},
        {"Application isn't running. (-600)", false},
        {"error -17430", false}, // another number
        {"-1743", true},
        {"", false},
        {"authorized", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemPermissionAlertService::isAutomationPermissionError(QString::fromUtf8(c.text)), c.refused) << c.text;
    }
}

TEST(SystemPermissionAlertService, TheLoginItemsSheetOpensTheSettingsOnlyOnItsPrimaryButton)
{
    for (const bool primary : {true, false}) {
        SCOPED_TRACE(primary ? "Open Settings" : "Cancel");
        QWidget window;
        window.show();
        int opened = 0;
        QPointer<QMessageBox> sheet = SystemPermissionAlertService::showLoginItemsApproval(&window, [&opened] { ++opened; });
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->parentWidget(), &window);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->informativeText(),
                  QStringLiteral("To launch at login, turn on Quaymark under Allow in the Background in System Settings"));
        const auto buttons = sheet->buttons();
        ASSERT_EQ(buttons.size(), 2);
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : buttons) {
            if ((sheet->buttonRole(button) == QMessageBox::AcceptRole) == primary)
                chosen = button;
        }
        ASSERT_TRUE(chosen);
        chosen->click();
        EXPECT_EQ(opened, primary ? 1 : 0);
    }
}

TEST(SystemPermissionAlertService, AlertsHaveTheTitleThePrimaryButtonThenCancel)
{
    std::unique_ptr<QMessageBox> alert(SystemPermissionAlertService::makeAlert(QStringLiteral("Body"), QStringLiteral("Go")));
    EXPECT_EQ(alert->text(), QStringLiteral("Permission Required"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Body"));
    const auto buttons = alert->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("Go"));
    for (QAbstractButton* button : buttons) {
        if (alert->buttonRole(button) == QMessageBox::RejectRole) {
            EXPECT_EQ(button->text(), QStringLiteral("Cancel"));
        }
    }
}
