#pragma once

#include <QList>
#include <QString>

namespace quaymark {

// One day of the list's time mode: its entries under a title.
template <class Entry>
struct PanelTimelineGroup {
    QString id;
    QString title;
    QList<Entry> entries;
};

} // namespace quaymark
