#pragma once

#include "Services/Browsers/BrowserDefaultAppService.hpp"
#include "Services/Finder/FinderDrawerDefaultAppService.hpp"
#include "Support/Widgets/VisibleAlert.hpp"

#include <QString>

namespace quaymark {

// The question a save asks when the desktop did not take a change: a warning alert with
// "Try Again" (first) and "Skip", above the editor, centred on the interaction screen.
namespace FinderDrawerDefaultAppRetryAlert {

struct Texts {
    QString message;
    QString informative;
    bool operator==(const Texts&) const = default;
};
Texts texts(const FinderDrawerDefaultAppFailurePrompt& prompt);
Texts texts(const BrowserDefaultAppFailurePrompt& prompt);

// Runs the alert modally; the first button gives true (retry), anything else false.
bool ask(const Texts& texts, platform::ApplicationPresence& presence, const VisibleAlert::ModalRunner& modal = {});

// The program's alerts, on a presence of their own.
FinderDrawerDefaultAppFailureChoice askFile(const FinderDrawerDefaultAppFailurePrompt& prompt);
BrowserDefaultAppFailureChoice askBrowser(const BrowserDefaultAppFailurePrompt& prompt);

} // namespace FinderDrawerDefaultAppRetryAlert

} // namespace quaymark
