#pragma once

#include "Models/QuickSwitches/VeroVavoroKind.hpp"

#include <QList>
#include <QString>

namespace quaymark {

// One catalogue row of a quick switch: its texts and its symbols while off and on.
struct VeroVavoroItem {
    VeroVavoroKind kind = VeroVavoroKind::hideDesktop;
    QString title;
    QString detail;
    QString symbolName;
    QString enabledSymbolName;

    bool operator==(const VeroVavoroItem&) const = default;

    // The twelve rows in kind order; texts looked up once, on first use.
    static const QList<VeroVavoroItem>& catalog();
};

} // namespace quaymark
