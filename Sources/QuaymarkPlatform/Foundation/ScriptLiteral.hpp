#pragma once

#include <QString>

namespace quaymark {

// The one encoder for values spliced into script text. Every outside value (a bundle identifier,
// a tab identifier, an address, a title) goes through it; nothing is escaped by hand elsewhere.
namespace ScriptLiteral {

// A JavaScript string literal, quotes included: JSON string rules, with U+2028 and U+2029
// escaped as well (older engines end a line there).
QString javaScript(const QString& value);

// An AppleScript string literal, quotes included: backslash and double quote escaped, control
// characters written as their escapes or dropped.
QString appleScript(const QString& value);

// The same literals for values the browsers' scripts compare on one line: each carriage return and
// line feed is sent as a space first (so a title with a line break never matches a tab).
QString lineBreaksAsSpaces(QString value);
QString appleScriptLine(const QString& value);
QString javaScriptLine(const QString& value);

// A bundle identifier that may be named in a script: letters, digits, "." and "-", 1 to 255 of
// them, not starting or ending with ".".
bool isValidBundleIdentifier(const QString& bundleIdentifier);

} // namespace ScriptLiteral
} // namespace quaymark
