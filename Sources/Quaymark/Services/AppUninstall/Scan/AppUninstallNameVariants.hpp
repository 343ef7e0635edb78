#pragma once

#include "Models/AppUninstall/AppUninstallTarget.hpp"

#include <QStringList>

namespace quaymark {

// The spellings under which an application's leftovers may be named.
namespace AppUninstallNameVariants {

// Channel words cut from the end of a name ("Foo Beta" also gives "Foo").
const QStringList& channelWords();
// In order of discovery: the base names (name, the entry's file name without its extension, the
// executable, StartupWMClass), their written forms, and the base forms without a channel word.
QStringList make(const AppUninstallTarget& target);

} // namespace AppUninstallNameVariants

} // namespace quaymark
