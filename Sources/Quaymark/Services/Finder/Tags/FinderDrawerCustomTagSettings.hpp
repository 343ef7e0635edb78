#pragma once

#include "Models/Finder/FinderDrawerCustomTag.hpp"

#include <QList>
#include <QString>

namespace quaymark {

class QuaymarkConfigurationStore;

// The custom tags the user made in the Finder drawer, kept as JSON in the configuration.
namespace FinderDrawerCustomTagSettings {

inline const QString key = QStringLiteral("Quaymark.finderDrawerCustomTags.v1");

QList<FinderDrawerCustomTag> load(const QuaymarkConfigurationStore& store);
void save(QuaymarkConfigurationStore& store, const QList<FinderDrawerCustomTag>& tags);
// A name a tag may have: not blank, and no comma or line break (the attribute is a comma list of
// names, a line break ends a name).
bool isAcceptableName(const QString& name);
// Puts the tag (its name trimmed) first, in place of one of the same name; refused (false) for a
// name that is not acceptable.
bool add(QuaymarkConfigurationStore& store, const FinderDrawerCustomTag& tag);
bool remove(QuaymarkConfigurationStore& store, const QString& name);
// Renames and recolours the tag; refused when the new name is empty or another tag's.
bool update(QuaymarkConfigurationStore& store, const QString& oldName, const FinderDrawerCustomTag& tag);

} // namespace FinderDrawerCustomTagSettings

} // namespace quaymark
