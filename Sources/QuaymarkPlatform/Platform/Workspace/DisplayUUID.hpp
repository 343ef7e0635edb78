#pragma once

#include <QByteArray>
#include <QString>

namespace quaymark::platform {

// A display's lasting identity in text form: the name-based UUID of what names the display (its
// EDID where the window system gives one, else its connector or screen name), upper-case
// 8-4-4-4-12 hexadecimal digits.
namespace DisplayUUID {

QString nameBased(const QByteArray& name);
// 36 characters, upper-case hexadecimal digits in groups of 8-4-4-4-12.
bool isWellFormed(const QString& text);

} // namespace DisplayUUID

} // namespace quaymark::platform
