#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"

#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;
class QWidget;

namespace quaymark {

// The notes section under a Notion or Obsidian row of the running-apps list: made (or kept, while
// the process is the same) when the notes store registry has a reader for the application's
// kind, gone otherwise.
class NotesSectionPlacement {
public:
    // Horizontal room the list leaves beside its rows; the section's rows reach into it.
    // `hooks` are the list's own (its busy check is added); `highlightedID` the note row whose card
    // the tab-preview drawer shows.
    void update(QWidget* host, QVBoxLayout* layout, const RunningAppInfo& app, double fontSize,
                RunningChildListDensity density, int overhang, NotionSidebarSection::Hooks hooks = {},
                std::optional<QString> highlightedID = std::nullopt);
    NotionSidebarSection* section() const { return m_section; }
    // The note row whose card the tab-preview drawer shows now.
    void setHighlightedID(std::optional<QString> highlightedID);
    // Whether the list is being interacted with: a mouse button is held down (a drag included), or
    // the program's windows scrolled in the last 1.2 s.
    static bool listIsBusy();
    static constexpr qint64 scrollQuiet = 1200;

private:
    // Runs the last update again when the registry's readers change.
    void followRegistry(QWidget* host);

    QPointer<NotionSidebarSection> m_section;
    QPointer<QObject> m_followed;
    QMetaObject::Connection m_follow;
    std::function<void()> m_again;
    std::optional<QString> m_highlightedID;
};

} // namespace quaymark
