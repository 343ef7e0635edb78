#pragma once

#include "Foundation/Clock.hpp"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark::platform {

// Shows items in the desktop's file manager: their folders opened, the items selected. Never
// blocks: `done` runs on the thread of `context` with whether the file manager took the request
// before the time-out.
// One window of the file manager: its identifier there and the folders it shows (file URLs, the
// shown tab's first where the file manager says so).
struct FileManagerWindow {
    QString id;
    QList<QUrl> locations;
    bool operator==(const FileManagerWindow&) const = default;
};

// The file manager's open windows and the process that answers for them.
struct FileManagerWindows {
    qint64 ownerPID = 0;
    QList<FileManagerWindow> windows;
};

class FileReveal {
public:
    virtual ~FileReveal() = default;
    virtual void showItems(QList<QUrl> urls, Duration timeout, QObject* context, std::function<void(bool)> done) = 0;
    // The folders the file manager's windows show; none where the file manager does not tell
    // them (or gives no answer within `timeout`). Blocking: any thread but the main one.
    virtual std::optional<FileManagerWindows> openWindows(Duration timeout)
    {
        (void)timeout;
        return std::nullopt;
    }
    // The program that takes the requests: the executable of the process that answers them now,
    // else the one the desktop starts for them; none when neither is known (or no answer within
    // `timeout`). Blocking: any thread but the main one.
    virtual std::optional<QString> answeringProgram(Duration timeout)
    {
        (void)timeout;
        return std::nullopt;
    }
};

} // namespace quaymark::platform
