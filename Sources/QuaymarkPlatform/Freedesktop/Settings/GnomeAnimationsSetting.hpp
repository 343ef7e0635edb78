#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark::platform {

// GNOME's animation switch (org.gnome.desktop.interface enable-animations), through gsettings
// (argv, no shell, with a time-out). Blocking: worker threads only.
class GnomeAnimationsSetting {
public:
    static constexpr Duration kToolTimeout = seconds(5);
    static inline const QString schema = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString key = QStringLiteral("enable-animations");

    explicit GnomeAnimationsSetting(QString program = QStringLiteral("gsettings"));

    // None when the tool, the schema or the key is missing, or the answer is not a boolean.
    std::optional<bool> read() const;
    // False when the tool refused (a missing key among them).
    bool write(bool enabled) const;
    // Back to the desktop's default.
    bool reset() const;

    // "true" / "false" with blanks around them; none otherwise.
    static std::optional<bool> parse(const QByteArray& output);

private:
    std::optional<QByteArray> run(const QStringList& arguments) const;

    QString m_program;
};

} // namespace quaymark::platform
