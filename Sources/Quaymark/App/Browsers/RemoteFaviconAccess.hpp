#pragma once

#include "Platform/Platform.hpp"
#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"

#include <QString>

#include <memory>

namespace quaymark {

class Clock;
class QuaymarkConfigurationStore;

// When the program may fetch tab favicons from the web: while the configuration's network
// access is on. The simulated desktop's tabs are not the user's own pages, so there the
// configuration must also turn it on for that desktop ("Quaymark.simulatedDesktopNetworkAccessEnabled").
namespace RemoteFaviconAccess {

inline const QString simulatedDesktopKey = QStringLiteral("Quaymark.simulatedDesktopNetworkAccessEnabled");

bool isSimulatedDesktop(const platform::Platform& platform);
// Read at every call, under the store's lock.
bool isAllowed(const QuaymarkConfigurationStore& configuration, bool onSimulatedDesktop);

// The program's loader on that gate and clock; `addresses` empty: public addresses only.
std::shared_ptr<RemoteFaviconLoader> makeLoader(const platform::Platform& platform,
                                                const QuaymarkConfigurationStore& configuration, const Clock& clock,
                                                RemoteFaviconLoader::AddressPolicy addresses = {});

} // namespace RemoteFaviconAccess
} // namespace quaymark
