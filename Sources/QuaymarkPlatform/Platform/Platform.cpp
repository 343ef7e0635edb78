#include "Platform/Platform.hpp"

namespace quaymark::platform {

namespace {
Platform& storage()
{
    static Platform platform;
    return platform;
}
} // namespace

Platform& Platform::shared()
{
    return storage();
}

void Platform::installShared(Platform platform)
{
    storage() = std::move(platform);
}

} // namespace quaymark::platform
