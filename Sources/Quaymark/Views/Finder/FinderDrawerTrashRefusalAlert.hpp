#pragma once

#include <QString>

#include <functional>

class QMessageBox;

namespace quaymark {

// Says on screen that the Trash could not take an item, and why; offers to delete it at once.
// Also a refused rename, for a caller with no field of its own to say why. Main thread; the
// alert closes itself when answered.
namespace FinderDrawerTrashRefusalAlert {

// The object name of the shown alert.
inline constexpr const char* alertName = "finderDrawerTrashRefusalAlert";

QMessageBox* show(const QString& name, const QString& reason, std::function<void()> deleteImmediately);

// A rename refused: the name asked for and why.
inline constexpr const char* renameAlertName = "finderDrawerRenameRefusalAlert";
QMessageBox* showRenameRefusal(const QString& newName, const QString& reason);

// An immediate deletion that failed: the item stays, and why.
inline constexpr const char* deletionFailureAlertName = "finderDrawerDeletionFailureAlert";
QMessageBox* showDeletionFailure(const QString& name, const QString& reason);

} // namespace FinderDrawerTrashRefusalAlert
} // namespace quaymark
