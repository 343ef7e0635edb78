#pragma once

#include <QPixmap>
#include <QPointer>

#include <qnamespace.h>

#include <functional>
#include <optional>

namespace quaymark {

class DockPanel;

// The source side of a drag a panel item started: which drop actions it offers (to targets of
// this program only), the image a destination may show, and the completion that ends the item's
// press. Finishing runs the completion once.
class NativeReorderSource {
public:
    std::function<void(Qt::DropAction)> completion;
    Qt::DropActions operations = Qt::MoveAction;
    QPointer<DockPanel> sourcePanel;
    std::optional<QPixmap> destinationPreviewImage;
    std::function<void(bool)> destinationPreviewChanged;

    // Whether a drag of any source is under way (refreshes wait while one is).
    static bool isAnyDragActive();
    static void setAnyDragActive(bool active);

    // Drop targets outside the program are offered nothing.
    Qt::DropActions operationsFor(bool destinationInsideProgram) const
    {
        return destinationInsideProgram ? operations : Qt::DropActions();
    }

    // The drag ended with `action`: clears the source's state, then calls the former completion.
    void finish(Qt::DropAction action);
};

} // namespace quaymark
