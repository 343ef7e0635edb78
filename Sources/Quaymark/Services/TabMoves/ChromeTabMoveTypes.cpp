#include "Services/TabMoves/ChromeTabMoveTypes.hpp"

namespace quaymark {

QString ChromeTabMoveIntent::destinationWindowTitle() const
{
    for (const auto& window : windows)
        if (window.id == destination.systemWindowID)
            return window.title;
    return {};
}

} // namespace quaymark
