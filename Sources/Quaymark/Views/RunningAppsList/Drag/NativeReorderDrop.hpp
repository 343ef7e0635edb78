#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <qnamespace.h>

#include <functional>
#include <optional>

class QDragMoveEvent;
class QDropEvent;

namespace quaymark {

class NativeReorderDropView;

// A drop area of the panel that takes part in a reorder: the payload types it accepts and its
// handlers. Points are in the area's own coordinates, origin at the top-left corner. `update` runs
// when a drag enters and on every move and answers the operation offered (none declines, move
// reorders, copy would add an item); `perform` runs on the drop and answers whether it was taken.
struct NativeReorderDrop {
    QStringList types;
    std::function<Qt::DropAction(const QMimeData&, QPointF point, QPointF screenPoint)> update;
    std::function<bool(const QMimeData&, QPointF point)> perform;
    std::function<void()> exited = [] {};
    std::optional<QSizeF> additionPreviewSize;
    bool animatesDrop = true;

    // Whether the payload holds one of the accepted types.
    bool accepts(const QMimeData& data) const
    {
        for (const auto& type : types)
            if (data.hasFormat(type))
                return true;
        return false;
    }

    // Makes `target` a drop view with these types and handlers, or updates the one it has.
    NativeReorderDropView* install(QWidget* target) const;
};

// The drop target a list attaches to its content widget: drags of this program carrying one of
// its types reach its handlers. A drag over nested drop views is handled by the innermost one
// under the pointer, whichever the toolkit addresses; an adding drop swaps the dragged preview's
// image once per drag (again after leaving and coming back). Drags from other programs are
// refused. Main thread only.
class NativeReorderDropView final : public QObject {
    Q_OBJECT
public:
    explicit NativeReorderDropView(QWidget* target);

    // The drop view attached to a widget, if any.
    static NativeReorderDropView* of(const QWidget* widget);

    QWidget* widget() const { return m_target; }

    QStringList types;
    std::function<Qt::DropAction(const QMimeData&, QPointF point, QPointF screenPoint)> update;
    std::function<bool(const QMimeData&, QPointF point)> perform;
    std::function<void()> exited;
    std::optional<QSizeF> additionPreviewSize;
    bool animatesDrop = true;
    // The drag for which the adding preview was last applied.
    std::optional<quint64> previewSequence;
    // The operation this view answered last.
    Qt::DropAction lastOperation = Qt::IgnoreAction;

    // The innermost drop view that accepts `data` under a screen point: within this view's widget
    // when the point is inside it, else anywhere else in its window; the smallest area wins, on
    // equal areas the first met (parents before children). None when there is none.
    NativeReorderDropView* liveDropView(QPointF screenPoint, const QMimeData& data) const;

    // The toolkit's calls, also usable by tests: the answer for an entry or a move, the exit and
    // the drop (whether it was taken).
    Qt::DropAction dragUpdated(const QMimeData& data, QPointF screenPoint);
    void dragExited();
    bool dropPerformed(const QMimeData& data, QPointF screenPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool registersAny(const QMimeData& data) const;
    QPointF dragScreenPoint(const QDropEvent& event) const;
    Qt::DropAction runUpdate(const QMimeData& data, QPointF screenPoint);

    QPointer<QWidget> m_target;
};

// A clear background of reorderable rows that takes no clicks.
class ReorderPlaceholder final : public QWidget {
    Q_OBJECT
public:
    explicit ReorderPlaceholder(QWidget* parent = nullptr);
};

} // namespace quaymark
