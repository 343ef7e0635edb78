#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace quaymark {

// The cleaning mode's confirmation: an alert above other windows, centred on the screen the user
// works on, in front of the window it was asked from (the settings drawer) when one is given; true
// when Continue was chosen.
class KeyboardScreenCleanModeDialogs {
public:
    static inline const char* const confirmationName = "keyboardScreenCleanModeConfirmation";

    static QCoro::Task<bool> confirmStart(QPointer<const QWidget> owner = {});
};

} // namespace quaymark
