#pragma once

#include "Platform/Workspace/OwnWindowDesktops.hpp"

#include <memory>

class QWidget;

namespace quaymark {

// The program's floating editor windows stay on every virtual desktop: each time such a window
// is mapped (exposed after being shown) the desktop is asked to make it so. Main thread.
namespace QuaymarkEveryDesktop {

// The desktop's way (none: windows stay on the desktop they open on).
void setBackend(std::shared_ptr<platform::OwnWindowDesktops> backend);
// Follows the window from now on; calling it again for the same window does nothing more.
void keep(QWidget* window);

} // namespace QuaymarkEveryDesktop

} // namespace quaymark
