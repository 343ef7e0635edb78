#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace quaymark {

// The alert shown when a desktop permission stands in the way, and the test of a script's error
// text for a refused event. Main thread.
class SystemPermissionAlertService {
public:
    // A sheet on `window`; "Open Settings" runs `openLoginItems` (the desktop's Login Items page).
    // Returns at once; the sheet goes with the window.
    static QMessageBox* showLoginItemsApproval(QWidget* window, std::function<void()> openLoginItems);
    // Whether a script's error text says sending events was not permitted.
    static bool isAutomationPermissionError(const QString& text);

    // The alert both use: the title, `message`, the primary button then "Cancel".
    static QMessageBox* makeAlert(const QString& message, const QString& primaryButtonTitle, QWidget* parent = nullptr);
};

} // namespace quaymark
