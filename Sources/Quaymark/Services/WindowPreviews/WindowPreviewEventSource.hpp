#pragma once

#include "Models/WindowPreviews/WindowPreviewTypes.hpp"

#include <functional>

namespace quaymark {

// Window events of the processes the preview session watches, delivered on the main thread.
class WindowPreviewEventSource {
public:
    using Handler = std::function<void(const WindowPreviewLifecycleEvent&)>;

    virtual ~WindowPreviewEventSource() = default;

    // Replaces what was observed before.
    virtual void observe(const QSet<qint32>& processIDs, Handler onEvent) = 0;
    // The window numbers the session shows; events of other windows are filtered out.
    virtual void updateWindowIDs(const QSet<quint32>& windowIDs) = 0;
    virtual void stop() = 0;
};

} // namespace quaymark
