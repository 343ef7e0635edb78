#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QUrl>

namespace quaymark {

// A tab of a browser read through Accessibility (or Dia) with its current web address; the url
// is always an absolute http or https address.
struct GenericTabWebLocation {
    GenericTabInfo tab;
    QUrl url;
    bool operator==(const GenericTabWebLocation&) const = default;
};

} // namespace quaymark
