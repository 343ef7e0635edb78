#include "AppTrashHelperTestFolder.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

using namespace quaymark;
using quaymark::testing::HelperTestFolder;

namespace {

constexpr int skipExit = 77;

// Runs `checks` in a child with a mount namespace of its own and a tmpfs at `mountPoint`; the
// child's exit status is the number of the first check that failed, 0 when all held.
int inPrivateMount(const std::filesystem::path& mountPoint, const std::function<int()>& checks) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("quaymark-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
      ::_exit(skipExit);
    }
    ::_exit(checks());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

} // namespace

TEST(AppTrashHelperDevices, NothingCrossesToAnotherDeviceAndAMountPointStays) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mounting needs root";
  }
  HelperTestFolder folder;
  folder.makeFolder("/home/u/.config/Foo.app/mounted");
  folder.makeFile("/home/u/.config/Foo.app/own", "x");
  folder.makeFolder("/home/u/.config/other");
  const auto mountPoint = folder.host("/home/u/.config/other");
  const auto inner = folder.host("/home/u/.config/Foo.app/mounted");
  const int failed = inPrivateMount(mountPoint, [&]() -> int {
    if (::mount("quaymark-inner", inner.c_str(), "tmpfs", 0, "size=1m") != 0) {
      return skipExit;
    }
    folder.makeFile("/home/u/.config/other/item", "elsewhere");
    folder.makeFile("/home/u/.config/Foo.app/mounted/file", "elsewhere");
    // A descriptor opened before the namespace was made would not see its mounts.
    auto settings = folder.settings();
    settings.rootDirectoryFd = ::open(folder.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    AppTrashHelperService service(::geteuid(), settings);
    const auto across = service.moveToTrash("/home/u/.config/other/item");
    if (across.errorCode != AppTrashHelperErrorCode::io || !folder.exists("/home/u/.config/other/item")) {
      return 1;
    }
    if (service.moveToTrash("/home/u/.config/other").errorCode != AppTrashHelperErrorCode::busy) {
      return 2;
    }
    // A folder holding a mount: what lies on the other device keeps its owner.
    const auto holding = service.moveToTrash("/home/u/.config/Foo.app");
    if (!holding.success || folder.ownership->changes().size() != 2) {
      return 3;
    }
    return 0;
  });
  if (failed == skipExit) {
    GTEST_SKIP() << "no private mount namespace here";
  }
  EXPECT_EQ(failed, 0);
}
