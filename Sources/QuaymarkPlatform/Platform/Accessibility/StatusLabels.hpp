#pragma once

#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace quaymark::platform {

enum class StatusLabelError {
    NoApplication, // the process has no application record (it ended, or is no application)
};

// The status labels the system keeps for running applications: the text of an application's Dock
// badge. Callable from any thread.
class StatusLabels {
public:
    virtual ~StatusLabels() = default;

    // Whether the direct lookup exists on this system; without it callers fall back to the
    // command-line tool.
    virtual bool isAvailable() const = 0;
    // The label of one process: nullopt when the application shows none.
    virtual std::expected<std::optional<QString>, StatusLabelError> statusLabel(qint32 pid) const = 0;
    // The label of a running application by its process and its identifier (a desktop entry's id
    // on the user's own desktop): a source that keeps labels by application answers from the
    // identifier; by default the process's label.
    virtual std::expected<std::optional<QString>, StatusLabelError> applicationStatusLabel(qint32 pid,
                                                                                         const QString& identifier) const
    {
        (void)identifier;
        return statusLabel(pid);
    }

    // Whether every change of a label (or of the set of labelled processes) is announced to the
    // change handler; when it is, nobody has to poll the labels.
    virtual bool announcesChanges() const { return false; }
    // Called after labels changed, on the thread that changed them; replaces the earlier handler,
    // an empty one ends the announcements.
    virtual void setChangeHandler(std::function<void()> handler) { (void)handler; }
};

} // namespace quaymark::platform
