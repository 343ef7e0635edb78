#pragma once

#include <QString>

#include <optional>

namespace quaymark {

// The file of a drawer icon among the program's resources ("FinderDrawer" and so on): the
// platform icon bundle when there is one, else the program's own picture (SVG, then PNG). A name
// with a folder part is refused; none when the folder holds none of them.
std::optional<QString> drawerIconResourcePath(const QString& name, const QString& resourceDirectory);

} // namespace quaymark
