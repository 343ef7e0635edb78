#pragma once

#include <QObject>

class QPoint;

namespace quaymark {

class BrowserTabRow;
class RunningAppsState;
struct BrowserTabRowListState;

// What a tab row reads from the list it belongs to and what it asks of it; the rows controller
// is the host. Main thread.
class BrowserTabRowHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual RunningAppsState* state() const = 0;
    virtual const BrowserTabRowListState& listState() const = 0;

    virtual void plainClick(const BrowserTabRow& row) = 0;
    virtual void modifiedClick(const BrowserTabRow& row, bool commandPressed, bool shiftPressed) = 0;
    virtual void contextMenu(const BrowserTabRow& row, const QPoint& globalPosition) = 0;
    virtual void close(const BrowserTabRow& row) = 0;
    virtual void hoverChanged(const BrowserTabRow& row, bool isHovering) = 0;
};

} // namespace quaymark
