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
// Adds a tag under a name not yet used (trimmed; an empty or used name adds nothing).
bool add(QuaymarkConfigurationStore& store, const FinderDrawerCustomTag& tag);
bool remove(QuaymarkConfigurationStore& store, const QString& name);
// Renames and recolours the tag; refused when the new name is empty or another tag's.
bool update(QuaymarkConfigurationStore& store, const QString& oldName, const FinderDrawerCustomTag& tag);

} // namespace FinderDrawerCustomTagSettings

} // namespace quaymark
