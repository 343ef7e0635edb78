#pragma once

#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Platform.hpp"

#include <memory>

namespace quaymark {

class ShortcutIconStore;

namespace ShortcutIconStoreWiring {

// The program's one shortcut icon store: its files in `iconDirectory` (the configuration's
// "ShortcutIcons"), target icons from the desktop's icon theme (with the application
// catalogue's own icon folders), the shared thumbnail cache and the scheme handlers, and on the
// simulated desktop its applications' icons. Installed as ShortcutIconStore::shared() while it lives.
std::unique_ptr<ShortcutIconStore> make(const platform::Platform& platform, const QuaymarkFolders& folders,
                                        const QString& iconDirectory);

} // namespace ShortcutIconStoreWiring

} // namespace quaymark
