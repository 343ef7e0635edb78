#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace quaymark {

// Limits checked on JSON text another program wrote, before it is parsed: a parse of a huge or
// deeply nested text costs memory out of all proportion to what any reader here needs.
struct JsonInputBounds {
    qsizetype maximumBytes = 0;
    int maximumDepth = 0; // arrays and objects open at once; a bare scalar is depth 0

    // True when the text is no longer than maximumBytes and never opens more than maximumDepth
    // arrays or objects at once. Brackets inside strings do not count. Scans without allocating.
    bool admit(const QByteArray& text) const;
};

} // namespace quaymark
