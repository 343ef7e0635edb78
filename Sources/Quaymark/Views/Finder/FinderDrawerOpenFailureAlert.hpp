#pragma once

#include <QUrl>

class QMessageBox;

namespace quaymark {

// Says on screen that a file the drawer was asked to open did not open: no application of its
// type could be started. Main thread; the alert closes itself when answered.
namespace FinderDrawerOpenFailureAlert {

// The object name of the shown alert.
inline constexpr const char* alertName = "finderDrawerOpenFailureAlert";

QMessageBox* show(const QUrl& item);

} // namespace FinderDrawerOpenFailureAlert
} // namespace quaymark
