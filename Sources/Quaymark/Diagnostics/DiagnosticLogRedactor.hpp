#pragma once

#include <QString>

namespace quaymark {

// Removes what must not reach a log: web addresses, e-mail addresses, local paths and the home
// folder. The rules run in that order, each over the whole text.
class DiagnosticLogRedactor {
public:
    static QString redact(const QString& text, const QString& homeDirectory);
};

} // namespace quaymark
