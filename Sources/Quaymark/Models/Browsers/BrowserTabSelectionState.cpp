#include "Models/Browsers/BrowserTabSelectionState.hpp"

#include <QHashFunctions>

#include <algorithm>

namespace quaymark {

size_t qHash(const BrowserTabSelectionGroup& group, size_t seed)
{
    if (const auto* chrome = std::get_if<BrowserTabSelectionGroup::Chrome>(&group.value))
        return qHashMulti(seed, 0, chrome->windowID);
    const auto& window = std::get<BrowserTabSelectionGroup::Accessibility>(group.value);
    return qHashMulti(seed, 1, window.ownerPID, window.windowID);
}

void BrowserTabSelectionState::modifiedClick(const QString& tabID, const QStringList& orderedIDs,
                                             const BrowserTabSelectionGroup& clickedGroup, bool commandPressed,
                                             bool shiftPressed)
{
    if (group != clickedGroup) {
        group = clickedGroup;
        selectedIDs.clear();
        anchorID.reset();
    }

    if (shiftPressed) {
        const qsizetype clicked = orderedIDs.indexOf(tabID);
        if (clicked < 0) {
            selectedIDs = {tabID};
            anchorID = tabID;
            return;
        }
        qsizetype anchor = anchorID ? orderedIDs.indexOf(*anchorID) : -1;
        if (anchor < 0)
            anchor = clicked;
        QSet<QString> range;
        for (qsizetype i = std::min(clicked, anchor); i <= std::max(clicked, anchor); ++i)
            range.insert(orderedIDs[i]);
        if (commandPressed)
            selectedIDs.unite(range);
        else
            selectedIDs = std::move(range);
        anchorID = orderedIDs[anchor];
        return;
    }

    if (commandPressed) {
        if (!selectedIDs.remove(tabID))
            selectedIDs.insert(tabID);
    } else {
        group = clickedGroup;
        selectedIDs.clear();
    }
    anchorID = tabID;
}

QSet<QString> BrowserTabSelectionState::prepareContextMenu(const QString& tabID,
                                                          const BrowserTabSelectionGroup& clickedGroup)
{
    if (group == clickedGroup && selectedIDs.contains(tabID))
        return selectedIDs;
    group = clickedGroup;
    selectedIDs = {tabID};
    anchorID = tabID;
    return selectedIDs;
}

} // namespace quaymark
