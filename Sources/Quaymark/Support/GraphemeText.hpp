#pragma once

#include <QString>

namespace quaymark {

// User-perceived characters (grapheme clusters) of a text.
qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters of a text; the whole text when it has fewer.
QString firstGraphemes(const QString& text, qsizetype count);

} // namespace quaymark
