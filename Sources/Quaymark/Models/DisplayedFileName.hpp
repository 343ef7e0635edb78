#pragma once

#include <QString>

namespace quaymark {

// A file name (or path) for people. A name whose bytes are all UTF-8 is itself; any other is
// shown with each undecodable byte as U+FFFD and marked: "bad\xE9.txt" is "bad�.txt (invalid
// encoding)". Control characters show as their pictures ("a\nb" is "a\u240Ab") and Unicode's line
// breaks as the newline symbol, so a name is always one line. Only for showing: every action uses
// the name itself.
QString displayedFileName(const QString& name);

// The text a name is edited from: its decoding without the mark. Committed unchanged, it renames
// nothing.
QString editableFileName(const QString& name);

} // namespace quaymark
