#pragma once

#include <QCoroTask>
#include <QImage>

#include <optional>

namespace quaymark {

// A window picture kept by a thumbnail provider.
struct WindowThumbnailCachedImage {
    QImage image;
    // Captured more than a few seconds ago; worth capturing again.
    bool isStale = false;
};

// Takes pictures of windows for the preview cards and keeps the latest ones. Main thread; the
// capture itself may run elsewhere and admits a bounded number at a time.
class WindowThumbnailProvider {
public:
    virtual ~WindowThumbnailProvider() = default;

    // The window's current picture; none when it cannot be taken.
    virtual QCoro::Task<std::optional<QImage>> capture(quint32 windowID) = 0;
    virtual std::optional<WindowThumbnailCachedImage> cachedImage(quint32 windowID) const = 0;
    virtual void dropImage(quint32 windowID) = 0;
    virtual void dropAllImages() = 0;
};

// For desktops where no window picture can be taken: every capture answers none, nothing is kept.
// The cards then show their fallback.
class NoWindowThumbnailProvider final : public WindowThumbnailProvider {
public:
    QCoro::Task<std::optional<QImage>> capture(quint32 windowID) override;
    std::optional<WindowThumbnailCachedImage> cachedImage(quint32) const override { return std::nullopt; }
    void dropImage(quint32) override {}
    void dropAllImages() override {}
};

} // namespace quaymark
