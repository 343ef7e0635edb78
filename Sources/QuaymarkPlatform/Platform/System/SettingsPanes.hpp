#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quaymark::platform {

// The desktop's own settings program: which of its pages a settings-drawer tile can open (by the
// tile's settings id, "wifi", "bluetooth", ...) and opening one or its start page. Main thread;
// opening runs off it and never blocks the caller.
class SettingsPanes {
public:
    virtual ~SettingsPanes() = default;

    // True when a page for this settings id is installed.
    virtual bool supports(const QString& settingsID) const = 0;
    // True when an older, separately installed page of this name exists.
    virtual bool hasLegacyPane(const QString& prefPaneName) const = 0;
    // False while the index of pages is still being read: answers until then are not final.
    virtual bool isLoaded() const { return true; }
    // True when supports() also answers for ids with a "?" anchor; false: every such id is offered.
    virtual bool judgesAnchoredIDs() const { return false; }
    // True when the texts open() fails with are written for the user (else a general text shows).
    virtual bool explainsFailures() const { return false; }
    // Whether a settings program is there to open at all (its home); false while none is known.
    virtual bool hasHome() const { return true; }
    // None on success, else a short text saying why the page could not be opened.
    virtual QCoro::Task<std::optional<QString>> open(const QString& settingsID) = 0;
    virtual QCoro::Task<std::optional<QString>> openHome() = 0;
};

} // namespace quaymark::platform
