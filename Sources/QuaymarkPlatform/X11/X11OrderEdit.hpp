#pragma once

#include <QtGlobal>

namespace quaymark::platform {

// Two lists alike but for the stretch between a common start and a common end: where it starts,
// and its length in each.
struct X11OrderEdit {
    qsizetype prefix = 0;
    qsizetype before = 0;
    qsizetype after = 0;
};

template <typename Same>
X11OrderEdit x11OrderEdit(qsizetype before, qsizetype after, Same same)
{
    qsizetype prefix = 0;
    while (prefix < before && prefix < after && same(prefix, prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before - prefix && suffix < after - prefix && same(before - 1 - suffix, after - 1 - suffix))
        ++suffix;
    return {prefix, before - prefix - suffix, after - prefix - suffix};
}

// Up to this many windows between, a change of the order is followed window by window.
constexpr qsizetype x11SmallEdit = 16;

} // namespace quaymark::platform
