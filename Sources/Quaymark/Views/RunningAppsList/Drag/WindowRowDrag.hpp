#pragma once

#include "Models/Apps/WindowInfo.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"

#include <QFont>
#include <QPointer>

namespace quaymark {

class RunningAppsState;

// The drag layer of a window row of the list: a click raises the window, a drag carries it
// (its window number under the program's window type) to drop targets inside the program.
namespace WindowRowDrag {

inline const QString windowMimeType = QStringLiteral("com.quaymark.window");

NativeItemDragOverlay overlay(QPointer<RunningAppsState> state, const WindowInfo& window, QString title, QFont font);
// The window number a drag of a window row carries; none for other data.
std::optional<quint32> windowID(const QMimeData& data);

} // namespace WindowRowDrag

} // namespace quaymark
