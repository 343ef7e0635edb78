#pragma once

// Start-up shared by the library entry and the tool: opens the media-session services and runs
// the request loop on standard input and output.

#include "MediaRemote.hpp"

#include <memory>
#include <string>

namespace quaymark::probe {

// Names the demo desktop's sessions file (an absolute path; anything else is ignored).
inline constexpr const char* sessionsFileVariable = "QUAYMARK_MEDIA_SESSIONS";

inline constexpr int exitEndOfInput = 0;
inline constexpr int exitNoMediaService = 2;

// The session bus and/or the sessions file; nothing when neither can be had.
std::unique_ptr<MediaRemote> openMediaRemote();

// Serves standard input until it ends; returns the exit status.
int serveStandardStreams();
// Answers one request on standard output; returns the exit status.
int answerOnce(const std::string& requestLine);

} // namespace quaymark::probe
