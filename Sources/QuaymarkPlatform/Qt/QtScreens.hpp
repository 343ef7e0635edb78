#pragma once

#include <QtGlobal>

class QScreen;

namespace quaymark::platform::QtScreens {

// A stable number per screen, from its name, maker, model and serial; never 0 (0 for none).
// Main thread (the numbers are remembered).
quint32 displayID(const QScreen* screen);

} // namespace quaymark::platform::QtScreens
