#pragma once

#include "Platform/Workspace/ApplicationPresence.hpp"

#include <functional>

class QMessageBox;

namespace quaymark {

// Shows an alert where the user sees it although the program normally runs without a Dock icon.
namespace VisibleAlert {

// The modal run; returns the alert's response. The default runs QMessageBox::exec.
using ModalRunner = std::function<int(QMessageBox&)>;

// Floats the alert above other windows, makes the program a regular application while the alert
// is open, centres the alert on the interaction screen's visible frame (a 1440 x 900 area at the
// origin without a screen), runs it and restores the activation policy, whatever was answered.
int run(QMessageBox& alert, platform::ApplicationPresence& presence, const ModalRunner& modal = {});

} // namespace VisibleAlert

} // namespace quaymark
