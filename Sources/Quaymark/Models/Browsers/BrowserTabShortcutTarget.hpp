#pragma once

#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace quaymark {

// The browser process that showed a shortcut's tab: a relaunched browser that reuses the process
// id differs by its launch date.
struct BrowserTabShortcutProcessIdentity {
    qint32 ownerPID = 0;
    QString bundleIdentifier;
    std::optional<QDateTime> launchDate;
    bool operator==(const BrowserTabShortcutProcessIdentity&) const = default;
};

// The tab the tab keys act on, with the process that showed it.
struct BrowserTabShortcutTarget {
    struct Chrome {
        ChromeTabInfo tab;
        BrowserTabShortcutProcessIdentity process;
        bool operator==(const Chrome&) const = default;
    };
    struct Generic {
        GenericTabInfo tab;
        BrowserTabShortcutProcessIdentity process;
        bool operator==(const Generic&) const = default;
    };

    std::variant<Chrome, Generic> value;

    static BrowserTabShortcutTarget chrome(ChromeTabInfo tab, BrowserTabShortcutProcessIdentity process)
    {
        return {Chrome{std::move(tab), std::move(process)}};
    }
    static BrowserTabShortcutTarget generic(GenericTabInfo tab, BrowserTabShortcutProcessIdentity process)
    {
        return {Generic{std::move(tab), std::move(process)}};
    }

    const Chrome* asChrome() const { return std::get_if<Chrome>(&value); }
    const Generic* asGeneric() const { return std::get_if<Generic>(&value); }
    const BrowserTabShortcutProcessIdentity& process() const
    {
        return std::visit([](const auto& v) -> const BrowserTabShortcutProcessIdentity& { return v.process; }, value);
    }
    bool operator==(const BrowserTabShortcutTarget&) const = default;
};

// A target with the generation it was stored under.
struct BrowserTabShortcutSelection {
    BrowserTabShortcutTarget target;
    quint64 generation = 0;
    bool operator==(const BrowserTabShortcutSelection&) const = default;
};

// The current shortcut target. The generation only grows; a stored selection carries the value
// the generation had when it was stored.
struct BrowserTabShortcutSelectionState {
    std::optional<BrowserTabShortcutSelection> selection;
    quint64 generation = 0;

    bool isCurrent(quint64 g) const { return selection && selection->generation == g && generation == g; }

    // Stores the target under a new generation and answers it.
    quint64 select(BrowserTabShortcutTarget target)
    {
        ++generation;
        selection = BrowserTabShortcutSelection{std::move(target), generation};
        return generation;
    }
    // Removes the selection under a new generation and answers it.
    quint64 clear()
    {
        ++generation;
        selection.reset();
        return generation;
    }
    // Only while current for g: the target moves on under g + 1.
    std::optional<quint64> replace(BrowserTabShortcutTarget target, quint64 g)
    {
        if (!isCurrent(g))
            return std::nullopt;
        generation = g + 1;
        selection = BrowserTabShortcutSelection{std::move(target), generation};
        return generation;
    }
    // Only while current for g: removed under g + 1.
    std::optional<quint64> clearIfCurrent(quint64 g)
    {
        if (!isCurrent(g))
            return std::nullopt;
        generation = g + 1;
        selection.reset();
        return generation;
    }

    bool operator==(const BrowserTabShortcutSelectionState&) const = default;
};

// The interaction generation whose first scripted-browser automation attempt is still outstanding.
struct BrowserTabShortcutPermissionProbeState {
    quint64 generation = 0;
    bool operator==(const BrowserTabShortcutPermissionProbeState&) const = default;
};

} // namespace quaymark
