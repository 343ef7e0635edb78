#pragma once

#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconSource.hpp"

#include <QByteArray>
#include <QString>

namespace quaymark {

// One favicon ready for the tab-preview cache: the encoded icon of a page and the title stored
// beside it.
struct BrowserTabFaviconCapture {
    BrowserTabFaviconKey key;
    QByteArray data;
    BrowserTabFaviconSource source = BrowserTabFaviconSource::browserDatabase;
    QString title;

    bool operator==(const BrowserTabFaviconCapture&) const = default;
};

} // namespace quaymark
