#include "Views/Shortcuts/ShortcutEditorWindowService.hpp"

#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QFileDialog>

namespace quaymark {

namespace {

ShortcutEditorWindowService* g_sharedShortcutEditor = nullptr;

} // namespace

ShortcutEditorWindowService::ShortcutEditorWindowService(Environment environment, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_slot(QStringLiteral("ShortcutEditorPanel"), [this] { closedElsewhere(); })
{
}

ShortcutEditorWindowService::~ShortcutEditorWindowService()
{
    if (g_sharedShortcutEditor == this)
        g_sharedShortcutEditor = nullptr;
    if (m_slot.window())
        unregister();
}

ShortcutEditorWindowService* ShortcutEditorWindowService::shared()
{
    return g_sharedShortcutEditor;
}

void ShortcutEditorWindowService::setShared(ShortcutEditorWindowService* service)
{
    g_sharedShortcutEditor = service;
}

std::optional<QuaymarkDisplay> ShortcutEditorWindowService::targetScreen() const
{
    if (auto recent = QuaymarkWindowStyle::recentEventScreen(QuaymarkScreenSelection::kRecentEventMaximumAge))
        return recent;
    if (m_environment.panelScreen)
        if (auto panel = m_environment.panelScreen())
            return panel;
    return QuaymarkWindowStyle::interactionScreen(nullptr);
}

void ShortcutEditorWindowService::open(const ShortcutEditorSession& session)
{
    if (m_environment.coordinator)
        m_environment.coordinator->addWindow(QString::fromLatin1(kWindowID));
    const std::optional<QuaymarkDisplay> screen = targetScreen();
    if (m_environment.activate)
        m_environment.activate();

    ShortcutEditorWindow::Environment form;
    form.state = m_environment.state;
    form.icons = m_environment.icons;
    form.naming = m_environment.naming;
    form.openURL = m_environment.openURL;
    form.removed = m_environment.removed;
    const QPointer<ShortcutEditorWindowService> service(this);
    form.presentOpenPanel = [service](QFileDialog* dialog, std::function<void(const QString&)> onSelection) {
        if (service)
            service->presentOpenPanel(dialog, std::move(onSelection));
        else
            delete dialog;
    };
    form.close = [service] {
        if (service)
            service->close();
    };
    // A chooser of the earlier form goes with it.
    if (m_openPanel)
        m_openPanel->deleteLater();
    auto* content = new ShortcutEditorWindow(std::move(form), session);
    m_content = content;
    QuaymarkWindowStyle::bringToFront(m_slot.fill(content, kContentSize), screen, true);
}

void ShortcutEditorWindowService::openNew(bool isUncommon)
{
    open(ShortcutEditorSession::newShortcut(isUncommon));
}

void ShortcutEditorWindowService::openEditor(const QUuid& shortcutID)
{
    if (!m_environment.state)
        return;
    for (const ShortcutItem& item : m_environment.state->settings().shortcuts)
        if (item.id == shortcutID) {
            open(ShortcutEditorSession::editing(item, m_environment.state->uncommonShortcutIDs().contains(shortcutID)));
            return;
        }
}

void ShortcutEditorWindowService::close()
{
    m_content = nullptr;
    if (m_openPanel)
        m_openPanel->deleteLater();
    if (m_slot.close())
        unregister();
}

void ShortcutEditorWindowService::closedElsewhere()
{
    m_content = nullptr;
    if (m_openPanel)
        m_openPanel->deleteLater();
    unregister();
}

void ShortcutEditorWindowService::unregister()
{
    if (m_environment.coordinator)
        m_environment.coordinator->removeWindow(QString::fromLatin1(kWindowID));
}

void ShortcutEditorWindowService::presentOpenPanel(QFileDialog* dialog, std::function<void(const QString&)> onSelection)
{
    QWidget* editor = m_slot.window();
    if (!dialog)
        return;
    if (!editor || m_openPanel) {
        delete dialog;
        return;
    }
    dialog->setParent(editor, dialog->windowFlags() | Qt::Dialog);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowModality(Qt::WindowModal);
    m_openPanel = dialog;
    const QPointer<QWidget> window(editor);
    const QPointer<QFileDialog> panel(dialog);
    const QPointer<ShortcutEditorWindowService> service(this);
    const auto stillOurs = [service, window] { return service && window && service->m_slot.window() == window && window->isVisible(); };
    connect(dialog, &QDialog::finished, this, [stillOurs, panel, service, onSelection = std::move(onSelection)](int result) {
        QString chosen;
        if (service && service->m_openPanel == panel)
            service->m_openPanel = nullptr;
        if (panel) {
            if (result == QDialog::Accepted && !panel->selectedFiles().isEmpty())
                chosen = panel->selectedFiles().constFirst();
            panel->deleteLater();
        }
        if (chosen.isEmpty() || !stillOurs())
            return;
        QMetaObject::invokeMethod(
            service.data(),
            [stillOurs, chosen, onSelection] {
                if (stillOurs() && onSelection)
                    onSelection(chosen);
            },
            Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(
        this,
        [stillOurs, panel] {
            if (!panel)
                return;
            if (!stillOurs()) {
                panel->deleteLater();
                return;
            }
            panel->open();
        },
        Qt::QueuedConnection);
}

} // namespace quaymark
