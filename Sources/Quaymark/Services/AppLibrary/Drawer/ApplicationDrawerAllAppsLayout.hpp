#pragma once

#include <QString>

namespace quaymark {

namespace ApplicationDrawerAllAppsLayout {

// "All Apps", looked up once on first use.
const QString& title();

} // namespace ApplicationDrawerAllAppsLayout

} // namespace quaymark
