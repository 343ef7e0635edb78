#pragma once

#include <qcoro/qcorotask.h>

namespace quaymark {

// The cleaning mode's confirmation: an alert above other windows, centred on the screen the user
// works on; true when Continue was chosen.
class KeyboardScreenCleanModeDialogs {
public:
    static inline const char* const confirmationName = "keyboardScreenCleanModeConfirmation";

    static QCoro::Task<bool> confirmStart();
};

} // namespace quaymark
