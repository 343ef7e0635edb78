#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quaymark {

// What the group drag and the sticky header need of the list's scroll spy: the group whose header
// is pinned at the top, and scrolling to a group's header. The spy implements it; without one the
// sticky header stays empty and a finished drag scrolls nowhere.
class PanelScrollSpyLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PanelScrollSpyLink() override = default;

    // The group whose header has passed the top of the list; none at the list's top.
    virtual std::optional<QString> selectedGroupID() const = 0;
    // Scrolls the list so that the group's header is at the top, now or once it can be measured.
    virtual void scrollToGroup(const QString& groupID) = 0;
    // Forgets a scroll asked for earlier that could not run yet.
    virtual void clearPendingGroup() = 0;

Q_SIGNALS:
    void selectedGroupIDChanged();
};

} // namespace quaymark
