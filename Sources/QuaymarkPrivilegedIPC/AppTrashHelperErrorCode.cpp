#include "AppTrashHelperErrorCode.hpp"

namespace quaymark {

std::optional<AppTrashHelperErrorCode> appTrashHelperErrorCodeFromRaw(std::int64_t raw) noexcept {
  if (raw < 0 || raw > toRaw(AppTrashHelperErrorCode::notOwnedByRequester)) {
    return std::nullopt;
  }
  return static_cast<AppTrashHelperErrorCode>(raw);
}

std::string_view appTrashHelperErrorCodeName(AppTrashHelperErrorCode code) noexcept {
  switch (code) {
  case AppTrashHelperErrorCode::none: return "none";
  case AppTrashHelperErrorCode::invalidPath: return "invalidPath";
  case AppTrashHelperErrorCode::dangerousPath: return "dangerousPath";
  case AppTrashHelperErrorCode::symbolicLink: return "symbolicLink";
  case AppTrashHelperErrorCode::missing: return "missing";
  case AppTrashHelperErrorCode::permissionDenied: return "permissionDenied";
  case AppTrashHelperErrorCode::immutable: return "immutable";
  case AppTrashHelperErrorCode::busy: return "busy";
  case AppTrashHelperErrorCode::collision: return "collision";
  case AppTrashHelperErrorCode::io: return "io";
  case AppTrashHelperErrorCode::notOwnedByRequester: return "notOwnedByRequester";
  }
  return "io";
}

} // namespace quaymark
