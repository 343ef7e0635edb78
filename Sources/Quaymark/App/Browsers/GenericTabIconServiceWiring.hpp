#pragma once

#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Platform.hpp"

#include <memory>

namespace quaymark {

class Clock;
class GenericTabIconService;
class QuaymarkConfigurationStore;
class RemoteFaviconLoader;

// The tab icon service over the browsers' profiles (the demo browsers' on the simulated desktop),
// with web favicons through the loader when there is one.
namespace GenericTabIconServiceWiring {

std::shared_ptr<GenericTabIconService> make(const platform::Platform& platform, const QuaymarkFolders& folders,
                                            QuaymarkConfigurationStore& configuration, const Clock& clock,
                                            const std::shared_ptr<RemoteFaviconLoader>& remoteFaviconLoader);

} // namespace GenericTabIconServiceWiring

} // namespace quaymark
