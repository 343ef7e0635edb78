#include "DpkgFileListReader.hpp"

#include "AppTrashHelperFileDescriptor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quaymark {
namespace {

// Ends the child (if still running) and reaps it; its exit status, or -1.
int reap(pid_t child, bool kill) {
  if (kill) {
    ::kill(child, SIGKILL);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool DpkgFileListReader::addAnswer(DpkgFileListIndex& index, std::string& pending, std::string_view piece) {
  pending.append(piece);
  const std::size_t lastNewline = pending.rfind('\n');
  if (lastNewline == std::string::npos) {
    // One line longer than any path is not one of dpkg's.
    return pending.size() <= DpkgFileListIndex::maximumPathBytes + 2;
  }
  std::string lines;
  lines.reserve(lastNewline + 1);
  std::size_t start = 0;
  while (start <= lastNewline) {
    const std::size_t end = pending.find('\n', start);
    std::string_view line(pending.data() + start, end - start);
    start = end + 1;
    if (line.starts_with(' ')) {
      line.remove_prefix(1);
    }
    lines.append(line);
    lines.push_back('\n');
  }
  pending.erase(0, lastNewline + 1);
  return index.addList(lines);
}

std::shared_ptr<const DpkgFileListIndex> DpkgFileListReader::read(const std::string& rootFolder, const std::string& program) {
  auto index = std::make_shared<DpkgFileListIndex>();
  if (::access(program.c_str(), X_OK) != 0) {
    index->finish();
    return index;
  }
  const auto incomplete = [&index] {
    index->markIncomplete();
    index->finish();
    return index;
  };
  int answerFds[2];
  if (::pipe2(answerFds, O_CLOEXEC) != 0) {
    return incomplete();
  }
  AppTrashHelperFileDescriptor answer(answerFds[0]);
  AppTrashHelperFileDescriptor answerWriter(answerFds[1]);
  int complaintFds[2];
  if (::pipe2(complaintFds, O_CLOEXEC) != 0) {
    return incomplete();
  }
  AppTrashHelperFileDescriptor complaints(complaintFds[0]);
  AppTrashHelperFileDescriptor complaintWriter(complaintFds[1]);

  std::vector<std::string> arguments{program};
  if (!rootFolder.empty() && rootFolder != "/") {
    arguments.push_back("--root=" + rootFolder);
  }
  arguments.insert(arguments.end(), {"--show", "--showformat=${db-fsys:Files}"});
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // A known environment, and none of the helper's own descriptors.
  std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  std::string locale = "LC_ALL=C";
  char* environment[] = {path.data(), locale.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, answerWriter.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, complaintWriter.get(), STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  answerWriter.reset();
  complaintWriter.reset();
  if (spawned != 0) {
    return incomplete();
  }

  // Any complaint (a package's file list missing or unreadable) leaves the index incomplete.
  const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
  std::string pending;
  std::size_t total = 0;
  bool whole = true;
  bool complained = false;
  bool answerOpen = true;
  bool complaintsOpen = true;
  char buffer[1 << 16];
  while (whole && (answerOpen || complaintsOpen)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      whole = false;
      break;
    }
    pollfd ready[2] = {{answerOpen ? answer.get() : -1, POLLIN, 0}, {complaintsOpen ? complaints.get() : -1, POLLIN, 0}};
    const int polled = ::poll(ready, 2, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) {
      continue;
    }
    if (polled <= 0) {
      whole = false;
      break;
    }
    for (int which = 0; which < 2 && whole; ++which) {
      if (ready[which].fd < 0 || ready[which].revents == 0) {
        continue;
      }
      const ssize_t length = ::read(ready[which].fd, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) {
        continue;
      }
      if (length < 0) {
        whole = false;
      } else if (length == 0) {
        (which == 0 ? answerOpen : complaintsOpen) = false;
      } else if (which == 1) {
        complained = true;
      } else {
        total += static_cast<std::size_t>(length);
        whole = total <= maximumAnswerBytes &&
                addAnswer(*index, pending, std::string_view(buffer, static_cast<std::size_t>(length)));
      }
    }
  }
  const int status = reap(child, !whole);
  if (!whole || complained || status != 0 || !addAnswer(*index, pending, "\n")) {
    return incomplete();
  }
  index->finish();
  return index;
}

} // namespace quaymark
