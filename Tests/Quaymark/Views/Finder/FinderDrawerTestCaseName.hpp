#pragma once

#include <cctype>
#include <string>

namespace quaymark {

// A table case's description as a test name: letters and digits, words joined by '_'.
inline std::string finderDrawerTestCaseName(const char* description)
{
    std::string name;
    for (const char* c = description; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

} // namespace quaymark
