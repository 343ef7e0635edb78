#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"

#include <QPointer>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace quaymark {

// The notes section under a Notion or Obsidian row of the running-apps list: made (or kept, while
// the process is the same) when the notes store registry has a reader for the application's
// kind, gone otherwise.
class NotesSectionPlacement {
public:
    // Horizontal room the list leaves beside its rows; the section's rows reach into it.
    void update(QWidget* host, QVBoxLayout* layout, const RunningAppInfo& app, double fontSize,
                RunningChildListDensity density, int overhang);
    NotionSidebarSection* section() const { return m_section; }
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
};

} // namespace quaymark
