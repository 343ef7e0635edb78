// libFuzzer target of the Finder drawer's stored folder order (a JSON text a hand-edited or
// imported configuration may hold) and of the search's name folding over any text.

#include "Views/Finder/FinderDrawerView.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::FinderDrawerFolder;
    using quaymark::FinderDrawerView;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList order = FinderDrawerView::decodedTextList(text);
    QList<FinderDrawerFolder> folders;
    for (const QString& id : order.mid(0, 8)) {
        FinderDrawerFolder folder;
        folder.id = id;
        folders.append(folder);
    }
    FinderDrawerFolder extra;
    extra.id = QStringLiteral("/extra");
    folders.append(extra);
    const QList<FinderDrawerFolder> sorted = FinderDrawerView::applyOrder(order, folders);
    if (sorted.size() != folders.size())
        __builtin_trap();
    (void)FinderDrawerView::searchKey(text);
    (void)FinderDrawerView::spotlightAccepts(text.trimmed());
    return 0;
}
