#pragma once

#include "Foundation/Clock.hpp"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace quaymark::platform {

// Shows items in the desktop's file manager: their folders opened, the items selected. Never
// blocks: `done` runs on the thread of `context` with whether the file manager took the request
// before the time-out.
class FileReveal {
public:
    virtual ~FileReveal() = default;
    virtual void showItems(QList<QUrl> urls, Duration timeout, QObject* context, std::function<void(bool)> done) = 0;
};

} // namespace quaymark::platform
