#pragma once

#include <QMenu>

namespace quaymark {

// A menu filled only when it is first shown: loadContents() runs once, just before the first
// showing, and never again for this object (callers that need fresh items make a new menu).
class DeferredMenu : public QMenu {
    Q_OBJECT
public:
    explicit DeferredMenu(const QString& title = {}, QWidget* parent = nullptr);

    bool hasLoadedContents() const { return m_didRequestLoad; }

protected:
    // Subclasses add their items here.
    virtual void loadContents() {}
    // Before display: requests the contents.
    virtual void menuNeedsUpdate();
    // When the menu opens: logs its item and submenu counts, then requests the contents.
    virtual void menuWillOpen();

private:
    void requestContents();

    bool m_didRequestLoad = false;
};

} // namespace quaymark
