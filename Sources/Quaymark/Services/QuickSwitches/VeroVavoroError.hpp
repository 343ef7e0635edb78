#pragma once

#include <QString>

namespace quaymark {

// The failure of a quick switch: a tool or interface rejected the change, or the interface the
// switch needs does not exist here. Carries a ready text.
struct VeroVavoroError {
    enum class Kind { commandFailed, unsupported };
    Kind kind = Kind::commandFailed;
    QString text;

    static VeroVavoroError commandFailed(QString text) { return {Kind::commandFailed, std::move(text)}; }
    static VeroVavoroError unsupported(QString text) { return {Kind::unsupported, std::move(text)}; }

    // The text; for an empty commandFailed, the localised "macOS did not accept this action.".
    QString description() const;

    bool operator==(const VeroVavoroError&) const = default;
};

// Keep awake, the cleaning mode and reduced motion post this after every change of their state,
// also when the user did not use the switch (quit, sleep, an exit button, a new motion choice).
inline const QString veroVavoroExternalStateDidChange = QStringLiteral("Quaymark.veroVavoroExternalStateDidChange");

} // namespace quaymark
