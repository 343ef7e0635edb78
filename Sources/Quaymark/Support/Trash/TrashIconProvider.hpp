#pragma once

#include <QIcon>

namespace quaymark {

// The desktop's own empty and full Trash icons ("user-trash", "user-trash-full" of the icon
// theme), made once; the line icon stands in where the theme has none. Main thread.
namespace TrashIconProvider {

const QIcon& emptyTrashIcon();
// The empty one when the theme has no full one.
const QIcon& fullTrashIcon();

} // namespace TrashIconProvider

} // namespace quaymark
