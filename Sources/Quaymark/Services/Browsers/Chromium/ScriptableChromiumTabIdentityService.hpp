#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class ScriptRunner;
}

// A Chromium browser's own tab, as its scripting lists it.
struct ScriptableChromiumTabIdentity {
    QString tabID;
    int index = 0; // from 1
    QString title;
    QString url;
    bool operator==(const ScriptableChromiumTabIdentity&) const = default;
};

struct ScriptableChromiumWindowIdentity {
    QString windowID;
    int index = 0; // from 1, front to back
    int activeTabIndex = 0;
    QString mode; // "normal" or "incognito"
    QRectF bounds;
    QList<ScriptableChromiumTabIdentity> tabs;
    bool operator==(const ScriptableChromiumWindowIdentity&) const = default;
};

// Chromium browsers that answer JavaScript for Automation: their windows with the browser's own
// tab identifiers, and the scripts that close or duplicate one tab by that identifier. Values are
// spliced into script text only through the shared script encoder, and a bundle identifier only
// after it passed the identifier check. Runs block the calling thread until the script ends or its
// time-out passes: call them off the main thread.
class ScriptableChromiumTabIdentityService {
public:
    static constexpr Duration defaultScriptTimeout = seconds(3);

    explicit ScriptableChromiumTabIdentityService(std::shared_ptr<platform::ScriptRunner> runner,
                                                  Duration scriptTimeout = defaultScriptTimeout);

    // None when the bundle identifier may not be named in a script.
    std::optional<platform::ScriptRequest> windowListingRequest(const QString& bundleIdentifier) const;
    std::optional<platform::ScriptRequest> closeRequest(const QString& bundleIdentifier, const QString& stableTabID) const;
    std::optional<platform::ScriptRequest> duplicateRequest(const QString& bundleIdentifier, const QString& stableTabID) const;

    // The script texts, for an identifier that passed the check.
    static QString windowListingScript(const QString& bundleIdentifier);
    static QString closeScript(const QString& bundleIdentifier, const QString& stableTabID);
    static QString duplicateScript(const QString& bundleIdentifier, const QString& stableTabID);

    // The script's standard output; none when it failed, was refused or ran out of time.
    std::optional<QString> runJavaScript(platform::ScriptRequest request) const;

    // The window list the listing script prints; none when it does not decode (every member is
    // required, of its type).
    static std::optional<QList<ScriptableChromiumWindowIdentity>> decodeWindows(const QString& output);

    // Whether a scripted tab is the accessibility-read tab: by cleaned title when the tab has no
    // address; for an error page by title, or by the page title before " - "; else by equal
    // addresses, or by equal titles when the addresses differ only in their fragment.
    static bool matches(const ScriptableChromiumTabIdentity& scripted, const GenericTabInfo& tab);
    // The browser's identifier of an accessibility-read tab, looked for in the windows whose
    // bounds are the tab's window frame (within 4 points; every window when none is): the one
    // matching tab at the tab's position, else the one matching tab anywhere in them.
    static std::optional<QString> stableTabID(const GenericTabInfo& tab,
                                              const QList<ScriptableChromiumWindowIdentity>& windows);

    // The browser's windows and tabs now; none when the listing failed or did not decode.
    std::optional<QList<ScriptableChromiumWindowIdentity>> snapshot(const QString& bundleIdentifier) const;

    // Where a moved tab must stand: the window (by the browser's id) and its 1-based position,
    // the tab known by its id or else by its title and address.
    struct MoveExpectation {
        QString stableTabID;
        QString destinationWindowID;
        int expectedIndex = 0;
        QString expectedTitle;
        QString expectedURL;
        bool operator==(const MoveExpectation&) const = default;
    };
    // The script that polls the browser until the tab stands where expected or the deadline
    // passes, printing "1" or "0". Line breaks in the values become spaces; every value is a
    // literal of the shared encoder.
    static QString verificationScript(const QString& bundleIdentifier, const MoveExpectation& expectation,
                                      Duration deadline);
    std::optional<platform::ScriptRequest> verificationRequest(const QString& bundleIdentifier,
                                                               const MoveExpectation& expectation, Duration deadline) const;
    // True only when the script printed "1" (white space aside).
    bool verifyMove(const QString& bundleIdentifier, const MoveExpectation& expectation, Duration deadline) const;

private:
    std::shared_ptr<platform::ScriptRunner> m_runner;
    Duration m_timeout;
};

} // namespace quaymark
