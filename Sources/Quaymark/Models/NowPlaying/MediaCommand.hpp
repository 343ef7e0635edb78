#pragma once

#include "Json/JsonCoding.hpp"

#include <QString>

#include <variant>

namespace quaymark {

// A player command; never stored.
enum class MediaCommand { togglePlayPause, nextTrack, previousTrack, skipForward, skipBackward, cyclePlaybackMode };

// Where commands for a now-playing item go. JSON: an object with exactly one key, the case name
// ("chromeTab", "systemNowPlaying", "uncontrollable"), holding an object of the case's values.
struct MediaCommandTarget {
    struct ChromeTab {
        QString browserName; // the browser's application name
        QString windowID;
        QString tabID;
        bool operator==(const ChromeTab&) const = default;
    };
    struct SystemNowPlaying {
        QString bundleIdentifier;
        bool operator==(const SystemNowPlaying&) const = default;
    };
    struct Uncontrollable {
        bool operator==(const Uncontrollable&) const = default;
    };

    std::variant<Uncontrollable, ChromeTab, SystemNowPlaying> value;

    static MediaCommandTarget chromeTab(QString browserName, QString windowID, QString tabID)
    {
        return {ChromeTab{std::move(browserName), std::move(windowID), std::move(tabID)}};
    }
    static MediaCommandTarget systemNowPlaying(QString bundleIdentifier)
    {
        return {SystemNowPlaying{std::move(bundleIdentifier)}};
    }
    static MediaCommandTarget uncontrollable() { return {Uncontrollable{}}; }

    const ChromeTab* asChromeTab() const { return std::get_if<ChromeTab>(&value); }
    const SystemNowPlaying* asSystemNowPlaying() const { return std::get_if<SystemNowPlaying>(&value); }
    bool isUncontrollable() const { return std::holds_alternative<Uncontrollable>(value); }

    bool operator==(const MediaCommandTarget&) const = default;

    void encode(JsonObjectEncoder& e) const;
    static MediaCommandTarget decode(JsonObjectDecoder& d);
};

// A command given to an item whose effect has not been seen yet.
struct PendingPlayerCommand {
    QString itemID;
    MediaCommand command = MediaCommand::togglePlayPause;
    qint64 generation = 0;

    bool operator==(const PendingPlayerCommand&) const = default;
};

} // namespace quaymark
