#pragma once

#include <QString>

namespace quaymark {

// The comparison form of media texts: never shown, only compared and used in keys.
namespace NowPlayingText {

// Drops control and invisible format characters, folds case, diacritics and width, collapses
// white space runs to one space and trims the ends.
QString normalized(const QString& text);

} // namespace NowPlayingText

} // namespace quaymark
