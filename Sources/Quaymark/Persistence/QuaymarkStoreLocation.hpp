#pragma once

#include <QString>

namespace quaymark {

// The program's data folder (QStandardPaths::AppDataLocation), where "configuration.json" and
// "runtime.json" live. Tests pass folders of their own to the stores instead.
class QuaymarkStoreLocation {
public:
    static QString dataFolder();
};

} // namespace quaymark
