#pragma once

namespace quaymark {

// The key and English default of a reason written in a rule table; looked up when a rule finds
// something.
struct AppUninstallReasonText {
    const char* key;
    const char* defaultValue;
};

constexpr AppUninstallReasonText reasonText(const char* key, const char* defaultValue)
{
    return {key, defaultValue};
}

} // namespace quaymark
