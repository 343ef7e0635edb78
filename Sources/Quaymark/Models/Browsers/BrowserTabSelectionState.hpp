#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace quaymark {

// The tab strip a multi-selection of tab rows belongs to: a scripted browser's window, or a window
// whose tabs were read through accessibility.
struct BrowserTabSelectionGroup {
    struct Chrome {
        QString windowID;
        bool operator==(const Chrome&) const = default;
    };
    struct Accessibility {
        qint32 ownerPID = 0;
        quint32 windowID = 0;
        bool operator==(const Accessibility&) const = default;
    };

    std::variant<Chrome, Accessibility> value;

    static BrowserTabSelectionGroup chrome(QString windowID) { return {Chrome{std::move(windowID)}}; }
    static BrowserTabSelectionGroup accessibility(qint32 ownerPID, quint32 windowID)
    {
        return {Accessibility{ownerPID, windowID}};
    }

    bool operator==(const BrowserTabSelectionGroup&) const = default;
};

size_t qHash(const BrowserTabSelectionGroup& group, size_t seed = 0);

// Which tab rows are selected, in which strip, and where the last click was.
struct BrowserTabSelectionState {
    std::optional<BrowserTabSelectionGroup> group;
    QSet<QString> selectedIDs;
    std::optional<QString> anchorID;

    // A click with the modifier keys on the tab `tabID` of the strip `clickedGroup`, whose rows are
    // `orderedIDs` in display order. Shift selects the range from the anchor, Command toggles.
    void modifiedClick(const QString& tabID, const QStringList& orderedIDs, const BrowserTabSelectionGroup& clickedGroup,
                       bool commandPressed, bool shiftPressed);
    // The tabs a context menu on `tabID` acts on: the whole selection when the tab is part of it,
    // else the tab alone, which then becomes the only selected tab and the anchor.
    QSet<QString> prepareContextMenu(const QString& tabID, const BrowserTabSelectionGroup& clickedGroup);

    bool operator==(const BrowserTabSelectionState&) const = default;
};

} // namespace quaymark
