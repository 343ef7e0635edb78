#pragma once

#include "Views/RunningAppsList/Drag/NativeItemDragGesture.hpp"
#include "Views/Panel/List/NativeReorderSource.hpp"
#include "Support/RunningAppsList/IconDragItem.hpp"
#include "Support/Widgets/ReorderDragStart.hpp"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QDrag;
class QMimeData;

namespace quaymark {

class IconDragController;
class IconDragWindow;

// The invisible layer over a clickable, draggable panel item that owns the mouse for it: a left
// press without Control is its own; moving 3 points starts one drag (a floating icon, a reorder
// zone's, or a toolkit drag with the item's data) or declines it; a release inside without a drag
// is a click. Other buttons, Control-clicks and wheel events reach the item beneath. Main thread.
class NativeItemDragHostView final : public QWidget {
    Q_OBJECT
public:
    explicit NativeItemDragHostView(QWidget* parent = nullptr);
    ~NativeItemDragHostView() override;

    std::function<void()> activate;
    // Called once when a drag starts; the data a toolkit drag carries (owned by the drag).
    std::function<QMimeData*()> beginDrag;
    // Called once when a started drag ends while the press is still recorded.
    std::function<void()> endDrag;
    std::function<void(bool)> pressChanged;
    DragImageProvider previewImage;
    bool supportsShortcutDrop = false;
    std::optional<QSizeF> previewSize;
    bool isIcon = false;
    std::optional<IconDragItem> iconDragItem;
    std::optional<ReorderDragStart> reorder;
    std::function<void()> refuseDrag;
    // Runs the icon drags: follows the pointer, finds the drop zone and lands or flies back.
    // Null: the program's shared controller.
    IconDragController* iconDragController = nullptr;
    // The part of the item the host covers (item coordinates); empty: the whole item.
    std::function<QRect()> frameInItem;
    // Lays the host over its part of the item again.
    void refit();

    NativeReorderSource& dragSource() { return m_source; }
    bool isPressed() const { return m_gesture.isPressed(); }
    // The floating image while an icon drag of this item runs.
    IconDragWindow* iconDragWindow() const;

    // Runs a toolkit drag; the answer is its drop action, or none while it is still under way
    // (the source's finish ends it then). The default runs the toolkit's own drag loop.
    using DragRunner = std::function<std::optional<Qt::DropAction>(QDrag& drag, Qt::DropActions actions)>;
    static void setDragRunner(DragRunner runner);

    // Ends a running icon drag at once (a new one replaces it, as does the panel hiding).
    void cancelIconDrag();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NativeItemDragGesture::Options options() const;
    bool motionAllowed() const;
    void releasePress();
    void startIconDrag(QPointF globalPointer);
    void startReorderDrag();
    void startStandardDrag();
    QPixmap imageFor(QSizeF size) const;

    NativeItemDragGesture m_gesture;
    IconDragController& iconController() const;

    NativeReorderSource m_source;
    bool m_iconDragging = false;
};

// The description of an item's drag layer: every field is copied into the host on each update,
// replacing its previous closures, and the host's drag image draws `preview` (a new widget per
// call) at the requested size, icons enlarged 1.14 times while motion is on.
struct NativeItemDragOverlay {
    std::function<void()> activate;
    std::function<QMimeData*()> beginDrag;
    std::function<void()> endDrag;
    std::function<void(bool)> pressChanged;
    bool supportsShortcutDrop = false;
    std::optional<QSizeF> previewSize;
    bool isIcon = false;
    std::optional<IconDragItem> iconDragItem;
    std::optional<ReorderDragStart> reorder;
    std::function<void()> refuseDrag;
    std::function<QWidget*()> preview;
    // The part of the item that takes the mouse (item coordinates); empty: the whole item.
    std::function<QRect()> frameInItem;

    // Lays a host over `item`, filling it as it resizes, or updates the one already there.
    NativeItemDragHostView* install(QWidget* item) const;
    void update(NativeItemDragHostView& host) const;

    // `preview` drawn into a transparent image of `size`, scaled by `scale` about its centre; none
    // for an empty size. The preview widget is deleted afterwards.
    static std::optional<QPixmap> renderPreview(QWidget* preview, QSizeF size, double scale, double devicePixelRatio);
};

} // namespace quaymark
