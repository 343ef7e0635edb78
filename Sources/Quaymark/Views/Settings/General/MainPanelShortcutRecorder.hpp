#pragma once

#include "Persistence/QuaymarkConfiguration.hpp"
#include "Platform/Workspace/HotKeys.hpp"

#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

class QuaymarkConfigurationStore;
class ShortcutRecorderField;

// The settings' 130 x 34 recorder of one named global shortcut. It shows the registrar's
// shortcut of the name, writes every recorded or removed shortcut into its configuration field
// (the stored form, none when removed) and hands it to the registrar at once, so the name's
// action answers the new keys. While recording, the name's own keys reach the field. It draws its own focus border and shows the program's placeholder.
class MainPanelShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    using Storage = std::optional<QByteArray> QuaymarkConfiguration::*;

    MainPanelShortcutRecorder(QString name, Storage storage, QuaymarkConfigurationStore& store,
                              platform::HotKeys* registrar, QWidget* parent = nullptr);
    ~MainPanelShortcutRecorder() override;

    const QString& name() const { return m_name; }
    ShortcutRecorderField* field() const { return m_field; }
    // Follows the field's editing one turn of the event loop later.
    bool isFocused() const { return m_isFocused; }
    QColor borderColor() const;
    double borderWidth() const { return m_isFocused ? 1.4 : 1.0; }
    // The program's placeholder ("Set").
    static QString placeholder();

private:
    void store(std::optional<platform::HotKeyShortcut> shortcut);
    void setFocused(bool focused);
    // While the user records, the name's current keys reach the field rather than their action
    // (a grab would keep them from it); they come back when nothing was recorded.
    void suspendWhileRecording();
    void resumeAfterRecording();

    QString m_name;
    Storage m_storage;
    QPointer<QuaymarkConfigurationStore> m_store;
    QPointer<platform::HotKeys> m_registrar;
    ShortcutRecorderField* m_field;
    QWidget* m_border;
    QString m_fieldInitialPlaceholder;
    bool m_isFocused = false;
    std::optional<platform::HotKeyShortcut> m_suspended;
};

} // namespace quaymark
