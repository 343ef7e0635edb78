#pragma once

#include "Json/RawEnum.hpp"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quaymark {

// A tab's audio state; silence is an absent state, never a second case.
enum class ChromeTabAudioState { audible };

template <>
struct RawEnumTraits<ChromeTabAudioState> {
    static constexpr std::string_view typeName = "ChromeTabAudioState";
    static constexpr std::array cases{std::pair{ChromeTabAudioState::audible, std::string_view("audible")}};
};

// One browser tab as the scripting interface reports it. Identifiers are the browser's own, as
// decimal text; index is 1-based. The tab service fills id ("<window>:<tab>"), the title
// fallbacks and isActive; the record stores what it is given.
struct ChromeTabInfo {
    QString id;
    QString chromeWindowID;
    QString chromeTabID;
    int index = 0;
    QString title;
    QString url;
    bool isIncognito = false;
    std::optional<QByteArray> faviconData;
    std::optional<ChromeTabAudioState> audioState;
    bool isActive = false;

    bool operator==(const ChromeTabInfo&) const = default;
};

size_t qHash(const ChromeTabInfo& tab, size_t seed = 0);

} // namespace quaymark
