#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace quaymark::test {

// A stand-in for the system's script interpreter: a shell script that acts on the script text
// (its last argument). "args..." prints every argument NUL-terminated; "big" prints 200,000 bytes;
// "empty" prints nothing; "fail" writes an error holding an address and exits 1; "badutf8"
// writes bytes that are not UTF-8 and exits 2; "hang" ignores SIGTERM and sleeps; anything else
// is printed back with a line break, as the interpreter prints a text value.
class FakeScriptInterpreter {
public:
    FakeScriptInterpreter()
    {
        QFile file(m_dir.filePath(QStringLiteral("osascript")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(R"(#!/bin/sh
for last; do :; done
case "$last" in
  args*) printf '%s\0' "$@" ;;
  big) head -c 200000 /dev/zero | tr '\0' x ;;
  empty) ;;
  fail) printf 'execution error: https://secret.example.com/account?token=abc123 not found (-2700)' >&2; exit 1 ;;
  badutf8) printf '\377\376' >&2; exit 2 ;;
  hang) trap '' TERM; exec sleep 30 ;;
  *) printf '%s\n' "$last" ;;
esac
)");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path = file.fileName();
    }

    const QString& path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace quaymark::test
