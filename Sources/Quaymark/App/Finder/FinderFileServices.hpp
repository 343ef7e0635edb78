#pragma once

#include "Platform/System/FileReveal.hpp"
#include "Platform/System/Spotlight.hpp"

#include <QDBusConnection>

#include <memory>

namespace quaymark {

// The Finder drawer's file services this machine has: on a real display with a session bus the
// file index (with the walk where it does not answer) and the file manager's reveal; else the
// walk alone and no file manager (reveals open the folder).
struct FinderFileServices {
    std::shared_ptr<platform::FileNameSearch> nameSearch;
    std::shared_ptr<platform::FileReveal> reveal;

    static FinderFileServices choose(bool realDisplay, const QDBusConnection& sessionBus);
};

} // namespace quaymark
