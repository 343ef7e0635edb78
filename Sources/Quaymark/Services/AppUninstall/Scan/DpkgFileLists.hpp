#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark {

// Which installed package owns a path, asked of the package manager itself (dpkg-query --search),
// never read from its private database files.
namespace DpkgFileLists {

// At most this much of dpkg-query's answer is read.
inline constexpr qint64 maximumAnswerBytes = 1024 * 1024;
// dpkg-query gets this long to answer.
inline constexpr int answerTimeoutMilliseconds = 15000;

// The path as an ASCII dpkg-query search pattern that matches it: its glob characters escaped,
// each byte above 0x7f a one-byte wildcard (the answer is then held to the path's exact bytes).
QByteArray searchPattern(const QByteArray& path);
// The first package that dpkg-query's answer names for exactly this path; diversion lines and
// other paths' lines are passed over. "pkg:arch" names the package.
std::optional<QString> packageOfSearchAnswer(const QByteArray& answer, const QByteArray& path);
// The package owning the path below the system root ("" or "/" for the running system), if any.
// Blocks for up to the time-out: call it off the main thread.
std::optional<QString> owningPackage(const QString& systemRoot, const QString& path);

} // namespace DpkgFileLists

} // namespace quaymark
