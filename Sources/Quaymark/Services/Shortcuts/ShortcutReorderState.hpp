#pragma once

#include "Settings/AppSettings.hpp"

#include <QSet>
#include <QUuid>

namespace quaymark {

// The central state as the shortcut drags read and change it: the settings with their shortcut
// list and the uncommon marks. Each change saves the configuration. Main thread only.
class ShortcutReorderState {
public:
    virtual ~ShortcutReorderState() = default;
    virtual const AppSettings& settings() const = 0;
    virtual void setSettings(AppSettings settings) = 0;
    virtual const QSet<QUuid>& uncommonShortcutIDs() const = 0;
    virtual void setShortcutUncommon(bool isUncommon, const QUuid& id) = 0;
};

} // namespace quaymark
