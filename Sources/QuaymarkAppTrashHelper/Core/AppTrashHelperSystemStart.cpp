#include "AppTrashHelperSystemStart.hpp"

#include "AppTrashHelperKernelProtections.hpp"
#include "DpkgFileListReader.hpp"

#include <fcntl.h>

namespace quaymark {

AppTrashHelperServiceSettings AppTrashHelperSystemStart::settings(std::function<void(std::string_view)> journal,
                                                                  std::function<bool(std::string_view)> authorizeOutsideHome) const {
  AppTrashHelperServiceSettings result;
  result.rootDirectoryFd = root ? root->get() : -1;
  result.packageFiles = packageFiles;
  result.journal = std::move(journal);
  result.authorizeOutsideHome = std::move(authorizeOutsideHome);
  return result;
}

std::expected<AppTrashHelperSystemStart, std::string> startAppTrashHelper(const AppTrashHelperSystemPaths& paths) {
  if (auto protections = checkKernelLinkProtections(paths.procSysDirectory); !protections) {
    return std::unexpected("the kernel's link protections are off: " + protections.error());
  }
  auto root = std::make_shared<AppTrashHelperFileDescriptor>(
      ::open(paths.rootDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (!root->isOpen()) {
    return std::unexpected("the root folder does not open");
  }
  return AppTrashHelperSystemStart{std::move(root), DpkgFileListReader::read(paths.dpkgInfoDirectory)};
}

} // namespace quaymark
