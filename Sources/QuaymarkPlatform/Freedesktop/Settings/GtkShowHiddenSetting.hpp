#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace quaymark::platform {

// GTK's "show hidden files" choice (org.gtk.Settings.FileChooser show-hidden), read with gsettings.
// A read runs the tool (argv, no shell, with a time-out) at most once a second; on the main thread
// it never runs the tool nor waits for a read in progress, and gives the last value read.
class GtkShowHiddenSetting {
public:
    // How long a value read is used before the tool runs again.
    static constexpr Duration kCacheLifetime = seconds(1);
    static constexpr Duration kToolTimeout = seconds(2);

    // Runs gsettings and gives its standard output, none when it failed.
    using Reader = std::function<std::optional<QByteArray>()>;

    explicit GtkShowHiddenSetting(Reader reader = {}, const Clock* clock = nullptr);

    // The process-wide instance over the real tool.
    static GtkShowHiddenSetting& shared();

    bool value();

    // "true" (blanks around allowed) is true; anything else is false.
    static bool parse(const QByteArray& output);

private:
    Reader m_reader;
    const Clock* m_clock;
    std::mutex m_mutex; // one read of the tool at a time
    std::optional<Duration> m_readAt;
    std::atomic<bool> m_value{false};
};

} // namespace quaymark::platform
