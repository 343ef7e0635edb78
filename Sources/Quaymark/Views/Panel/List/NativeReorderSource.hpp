#pragma once

#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>

#include <qnamespace.h>

#include <functional>
#include <memory>
#include <optional>

class QDrag;
class QTimer;
class QWidget;

namespace quaymark {

class DockPanel;
class IconDragWindow;

// The source side of a drag a panel item started: which drop actions it offers (to targets of
// this program only), the image a destination may show, and the completion that ends the item's
// press. Finishing runs the completion once. A toolkit drag's own image cannot change once the
// drag runs, so the drag carries a transparent image and a floating preview of ours follows the
// pointer; a destination that would add an item swaps the preview's image. Main thread only.
class NativeReorderSource {
public:
    NativeReorderSource() = default;
    NativeReorderSource(const NativeReorderSource&) = delete;
    NativeReorderSource& operator=(const NativeReorderSource&) = delete;
    ~NativeReorderSource();

    std::function<void(Qt::DropAction)> completion;
    Qt::DropActions operations = Qt::MoveAction;
    QPointer<DockPanel> sourcePanel;
    std::optional<QPixmap> destinationPreviewImage;
    // Told when a destination swaps the preview's image in (true) or back (false).
    std::function<void(bool)> destinationPreviewChanged;

    // The pointer follows at this interval while a drag runs.
    static constexpr int kPreviewFollowIntervalMs = 16;

    // Whether a drag of any source is under way (refreshes wait while one is).
    static bool isAnyDragActive();
    static void setAnyDragActive(bool active);
    // The source of the drag under way, if it is one of these.
    static NativeReorderSource* active();
    // A number that changes with every prepared drag.
    static quint64 dragSequence();

    // Whether a screen point lies over a window of this program that takes input (the floating
    // preview does not count).
    static bool isInsideProgram(QPointF globalPoint);

    // Drop targets outside the program are offered nothing.
    Qt::DropActions operationsFor(bool destinationInsideProgram) const
    {
        return destinationInsideProgram ? operations : Qt::DropActions();
    }
    // What a drag's result means to the source: nothing when it ended outside the program.
    static Qt::DropAction effectiveAction(Qt::DropAction result, bool endedInsideProgram)
    {
        return endedInsideProgram ? result : Qt::IgnoreAction;
    }

    // Right before a drag starts: a drag still pending is finished with no action, then the
    // operations, the adding image and the completion are taken and the drag counts as active;
    // a main panel `window` remembers the mouse sequence.
    void prepare(Qt::DropActions dragOperations, std::optional<QPixmap> previewImage, QWidget* window,
                 std::function<void(Qt::DropAction)> dragCompletion);

    // The data a drag carries, readable only while the pointer is over the program, so a
    // program the drag was dropped on reads nothing. Takes `data`.
    static QMimeData* guardedData(QMimeData* data);

    // Runs `drag` (prepared first) with a transparent image while `image` floats under the
    // pointer, grabbed at `hotSpot`; `runner` replaces the toolkit's loop (tests). The answer is
    // the effective action, or none while the drag is still under way.
    using Runner = std::function<std::optional<Qt::DropAction>(QDrag& drag, Qt::DropActions actions)>;
    std::optional<Qt::DropAction> run(QDrag& drag, const QPixmap& image, QPointF hotSpot, const Runner& runner = {});

    // A destination that would add an item shows the adding image at `size`, centred on the pointer.
    void showDestinationPreview(QSizeF size, QPointF globalCenter);
    // Back to the dragged item's own image.
    void restoreDragImage();
    bool showsDestinationPreview() const { return m_showsDestinationPreview; }
    // The floating preview while a drag runs.
    IconDragWindow* preview() const;

    // The drag ended with `action`: clears the source's state, then calls the former completion.
    void finish(Qt::DropAction action);

private:
    void followPointer();

    QPointer<IconDragWindow> m_preview;
    QPointer<QTimer> m_follow;
    QPixmap m_image;
    QPointF m_grab{0.5, 0.5};
    bool m_showsDestinationPreview = false;
};

} // namespace quaymark
