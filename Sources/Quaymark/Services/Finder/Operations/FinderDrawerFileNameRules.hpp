#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// What a new name of a file must be: not empty, not "." or "..", no "/" and no NUL.
namespace FinderDrawerFileNameRules {

enum class Refusal { empty, dotName, slash, nul };

// Why the name cannot be a file's name; none when it can.
std::optional<Refusal> refusal(const QString& name);
// The message the user reads for a refused name.
QString message(Refusal refusal);
// The message the user reads when the file system refuses a rename with that error number.
QString failureMessage(int error);

} // namespace FinderDrawerFileNameRules

} // namespace quaymark
