#pragma once

#include <QString>

namespace quaymark::BrowserTabShareLink {

// "[ <title> ](<address>)": the title trimmed, backslashes doubled and each square bracket
// escaped with one backslash; the address as given.
QString titleAndLink(const QString& title, const QString& address);

} // namespace quaymark::BrowserTabShareLink
