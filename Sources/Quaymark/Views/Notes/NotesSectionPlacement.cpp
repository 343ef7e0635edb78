#include "Views/Notes/NotesSectionPlacement.hpp"

#include "Models/Notes/NotionSidebarModels.hpp"
#include "Stores/Notes/NotionSidebarStore.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Notes/NotionSidebarNoteRow.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// When the program's windows last took a scroll.
class NotesScrollWatch final : public QObject {
public:
    static NotesScrollWatch& shared()
    {
        static NotesScrollWatch* watch = [] {
            auto* made = new NotesScrollWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        return *watch;
    }
    bool scrolledWithin(qint64 milliseconds) const { return m_last.isValid() && m_last.elapsed() < milliseconds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            m_last.start();
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    QElapsedTimer m_last;
};

} // namespace

bool NotesSectionPlacement::listIsBusy()
{
    return QGuiApplication::mouseButtons() != Qt::NoButton || NotesScrollWatch::shared().scrolledWithin(scrollQuiet);
}

void NotesSectionPlacement::update(QWidget* host, QVBoxLayout* layout, const RunningAppInfo& app, double fontSize,
                                   RunningChildListDensity density, int overhang, NotionSidebarSection::Hooks hooks,
                                   std::optional<QString> highlightedID)
{
    m_highlightedID = std::move(highlightedID);
    m_again = [this, host, layout, app, fontSize, density, overhang, hooks] {
        update(host, layout, app, fontSize, density, overhang, hooks, m_highlightedID);
    };
    hooks.isBusy = &NotesSectionPlacement::listIsBusy;
    followRegistry(host);
    std::shared_ptr<NotionSidebarStore> store;
    const bool obsidian = app.bundleIdentifier && NotionSidebarFeature::isObsidian(*app.bundleIdentifier);
    if (NotionSidebarFeature::allows(app) && app.pid > 0)
        store = NotionSidebarStore::kept(app.pid, obsidian);
    if (!store) {
        if (m_section)
            retireWidget(m_section);
        m_section = nullptr;
        return;
    }
    NotionSidebarSection::Inputs inputs{app.pid,  RunningAppsMetrics::secondaryFontSize(fontSize),
                                        density,  RunningAppsMetrics::titleGap,
                                        m_highlightedID, obsidian};
    // Another process (or another store for it) is another section.
    if (m_section && (m_section->store() != store.get() || m_section->inputs().pid != app.pid)) {
        retireWidget(m_section);
        m_section = nullptr;
    }
    if (m_section) {
        m_section->setHooks(std::move(hooks));
        m_section->setInputs(inputs);
        return;
    }
    m_section = new NotionSidebarSection(std::move(store), inputs, std::move(hooks), host);
    const int side = std::max(0, overhang - int(NotionSidebarNoteRow::backgroundOutset));
    m_section->setContentsMargins(side, int(NotionSidebarMetrics::itemSpacing(density)), side, 0);
    layout->addWidget(m_section);
}

void NotesSectionPlacement::setHighlightedID(std::optional<QString> highlightedID)
{
    m_highlightedID = std::move(highlightedID);
    if (!m_section)
        return;
    NotionSidebarSection::Inputs inputs = m_section->inputs();
    inputs.highlightedID = m_highlightedID;
    m_section->setInputs(inputs);
}

void NotesSectionPlacement::followRegistry(QWidget* host)
{
    NotionSidebarStoreRegistry* registry = NotionSidebarStoreRegistry::current();
    if (registry == m_followed.data() && (registry || !m_follow))
        return;
    QObject::disconnect(m_follow);
    m_followed = registry;
    if (registry)
        m_follow = QObject::connect(registry, &NotionSidebarStoreRegistry::readersChanged, host, [this] {
            // The update replaces the function: it runs from a copy.
            if (const std::function<void()> again = m_again)
                again();
        });
}

} // namespace quaymark
