#pragma once

#include "Platform/Platform.hpp"

#include <QObject>
#include <QString>

namespace quaymark {

class BackgroundSoundsPickerWindowService;

namespace BackgroundSoundsWiring {

// The program's sound store (the shared one) over the platform's preference domains and
// workspace, reading the demo desktop's sound assets on the simulated desktop and the system's
// places elsewhere, and the shared picker window over it, owned by `owner`.
BackgroundSoundsPickerWindowService* install(const platform::Platform& platform, bool simulatedDesktop, const QString& homeFolder,
                                             QObject* owner);

} // namespace BackgroundSoundsWiring

} // namespace quaymark
