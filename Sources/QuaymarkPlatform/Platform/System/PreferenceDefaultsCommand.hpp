#pragma once

#include "Platform/System/PreferenceDomains.hpp"

#include <QStringList>

namespace quaymark::platform {

// The command line of the "quaymark-defaults" tool over a preference store:
//   read <domain> <key>
//   write <domain> <key> -bool true|false | -int N | -float X | -string S | <text>
//   delete <domain> <key>
// "-g" names the global domain. A read prints the value: 1 or 0 for a boolean, the number, the
// text, JSON for anything else.
namespace PreferenceDefaultsCommand {

struct Outcome {
    int status = 0;        // 0 done; 1 absent or refused; 2 a malformed command line
    QString standardOutput; // ends with a line end when not empty
    QString standardError;
};

Outcome run(const QStringList& arguments, PreferenceDomains& domains);

// The text a read prints for a value, without the line end.
QString printed(const PreferenceValue& value);
// The value of "write"'s type flag and text; none when the text does not fit the flag.
std::optional<PreferenceValue> parseTyped(const QString& flag, const QString& text);

} // namespace PreferenceDefaultsCommand

} // namespace quaymark::platform
