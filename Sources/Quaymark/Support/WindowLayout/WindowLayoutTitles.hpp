#pragma once

#include "Models/WindowLayout/WindowLayout.hpp"

#include <QString>

namespace quaymark::windowlayout {

// The layout's name for captions ("Top Left Quarter").
QString title(WindowLayout layout);
// Where the layout puts the window ("in the top left corner").
QString positionTitle(WindowLayout layout);

} // namespace quaymark::windowlayout
