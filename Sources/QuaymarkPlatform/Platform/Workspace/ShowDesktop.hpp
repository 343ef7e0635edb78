#pragma once

#include <QString>

#include <expected>

namespace quaymark::platform {

// The desktop's "show desktop" mode: every window moved out of the way, and back.
class ShowDesktop {
public:
    virtual ~ShowDesktop() = default;

    // The mode as the desktop last reported it. Any thread.
    virtual bool isShowingDesktop() const = 0;
    // Asks the desktop to enter or leave the mode; an error text when no request could be made.
    // Any thread.
    virtual std::expected<void, QString> setShowingDesktop(bool showing) = 0;
};

} // namespace quaymark::platform
