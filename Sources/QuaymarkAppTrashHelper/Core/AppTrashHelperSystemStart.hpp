#pragma once

#include "AppTrashHelperFileDescriptor.hpp"
#include "AppTrashHelperService.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quaymark {

// Where the helper program finds the system; tests point each at a fixture.
struct AppTrashHelperSystemPaths {
  std::string procSysDirectory = "/proc/sys";
  std::string dpkgInfoDirectory = "/var/lib/dpkg/info";
  std::string rootDirectory = "/";
};

// What the helper program sets up once before it serves anyone: the root folder it resolves
// beneath and the package lists.
struct AppTrashHelperSystemStart {
  std::shared_ptr<const AppTrashHelperFileDescriptor> root;
  std::shared_ptr<const DpkgFileListIndex> packageFiles;

  // The settings of one connection's service (the start stays alive while they are used).
  [[nodiscard]] AppTrashHelperServiceSettings settings(std::function<void(std::string_view)> journal,
                                                       std::function<bool(std::string_view)> authorizeOutsideHome) const;
};

// Refuses (with the reason) unless the kernel's link protections are on and the root opens.
[[nodiscard]] std::expected<AppTrashHelperSystemStart, std::string> startAppTrashHelper(const AppTrashHelperSystemPaths& paths = {});

} // namespace quaymark
