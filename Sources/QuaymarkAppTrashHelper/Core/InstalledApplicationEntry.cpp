// The program a desktop entry names: text read from a file, so only what the entry's own
// [Desktop Entry] group says counts, and only a normalised absolute path.

#include "InstalledApplicationReader.hpp"

#include "AppTrashHelperPathPolicy.hpp"

namespace quaymark {
namespace {

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

} // namespace

std::optional<std::string> InstalledApplicationReader::programOf(std::string_view entryText) {
  bool inEntryGroup = false;
  std::optional<std::string> tryExec;
  std::size_t start = 0;
  while (start < entryText.size()) {
    const std::size_t end = std::min(entryText.find('\n', start), entryText.size());
    const std::string_view line = withoutBlanks(entryText.substr(start, end - start));
    start = end + 1;
    if (line.starts_with('[')) {
      inEntryGroup = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inEntryGroup || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = withoutBlanks(line.substr(0, equals));
    if (key != "Exec" && key != "TryExec") {
      continue;
    }
    std::string_view value = withoutBlanks(line.substr(equals + 1));
    std::string program;
    if (value.starts_with('"')) {
      for (std::size_t at = 1; at < value.size() && value[at] != '"'; ++at) {
        if (value[at] == '\\' && at + 1 < value.size()) {
          ++at;
        }
        program.push_back(value[at]);
      }
    } else {
      program = std::string(value.substr(0, value.find_first_of(" \t")));
    }
    if (!AppTrashHelperPathPolicy::isNormalisedAbsolutePath(program)) {
      continue;
    }
    if (key == "Exec") {
      return program;
    }
    tryExec = program;
  }
  return tryExec;
}

} // namespace quaymark
