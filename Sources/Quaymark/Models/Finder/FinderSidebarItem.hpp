#pragma once

#include <QString>
#include <QUrl>

namespace quaymark {

// One place of the Finder drawer's sidebar; id is its standardised path.
struct FinderSidebarItem {
    QString id;
    QString name;
    QUrl url;

    bool operator==(const FinderSidebarItem&) const = default;
};

size_t qHash(const FinderSidebarItem& item, size_t seed = 0);

} // namespace quaymark
