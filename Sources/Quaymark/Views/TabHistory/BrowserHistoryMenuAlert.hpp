#pragma once

#include <QString>

#include <functional>

class QMessageBox;

namespace quaymark {

// The History menu's alerts: informational, one "Got It" button, floating above other windows
// and centred on the interaction screen while the program is briefly a regular application.
namespace BrowserHistoryMenuAlert {

// Builds the alert; the runner shows it (none: modally, through VisibleAlert).
void show(const QString& title, const QString& message, const std::function<int(QMessageBox&)>& runner = {});

} // namespace BrowserHistoryMenuAlert

} // namespace quaymark
