#pragma once

#include "Localization/QuaymarkLanguage.hpp"

#include <QString>

namespace quaymark {

// The program's resource folder and the files in it.
namespace QuaymarkResources {

// The resource folder (see ResourceLocator); resolved once per process.
QString directory();
// A file in the resource folder by its relative path; empty when it does not exist.
QString path(const QString& relativePath);
// A file by name and extension ("Google-iOS-512x512", "png"); empty when absent.
QString path(const QString& name, const QString& extension);
// The text table of a language inside `directory`: "Localization/<identifier>.json", or the
// identifier in lower case; empty when neither exists.
QString localizationTable(QuaymarkLanguage language, const QString& directory);

} // namespace QuaymarkResources

} // namespace quaymark
