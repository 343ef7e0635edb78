#pragma once

#include <QString>

namespace quaymark {

// Why keep-awake or the cleaning mode could not start: the system refused (commandFailed) or the
// facility is missing here (unsupported), each with its ready, localised text.
struct ScreenAwakeError {
    enum class Kind { commandFailed, unsupported };
    Kind kind = Kind::commandFailed;
    QString text;

    bool operator==(const ScreenAwakeError&) const = default;
};

// Keep-awake and the cleaning mode post this after every change of their state, also when the
// user did not use the switch (quit, sleep, the exit button).
inline const QString screenAwakeExternalStateDidChange = QStringLiteral("Quaymark.veroVavoroExternalStateDidChange");

} // namespace quaymark
