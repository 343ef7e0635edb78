#pragma once

#include "Platform/Workspace/HotKeys.hpp"

#include <QKeyCombination>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

// A field that records one global shortcut: click into it, press the combination. Only keys the
// stored form can name are taken, and only with Command, Option or Control held (function keys
// also alone); anything else is refused and recording goes on. Backspace or Delete alone removes
// the shortcut, Escape alone stops recording, the clear mark at the trailing edge removes it too.
// While recording, the keys reach this field before any shortcut of the window.
class ShortcutRecorderField final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorderField(QWidget* parent = nullptr);

    std::optional<platform::HotKeyShortcut> shortcut() const { return m_shortcut; }
    // Shows a shortcut without announcing it.
    void setShortcut(std::optional<platform::HotKeyShortcut> shortcut);

    // The text shown without a shortcut. The field sets its own while recording and puts its
    // initial one back when recording ends.
    QString placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString& text);
    bool isRecording() const { return m_recording; }
    // What the field shows now.
    QString displayText() const;
    // The clear mark's area; empty while there is nothing to clear.
    QRect clearMarkRect() const;

    // The combination a key press names, or nothing when it names no acceptable shortcut.
    static std::optional<platform::HotKeyShortcut> shortcutFor(QKeyCombination combination);
    static QString displayText(const platform::HotKeyShortcut& shortcut);

    QSize sizeHint() const override { return {130, 34}; }

Q_SIGNALS:
    void editingStarted();
    void editingFinished();
    // The user recorded a shortcut, or removed it (nothing).
    void shortcutEdited(std::optional<platform::HotKeyShortcut> shortcut);
    void keyRefused(QKeyCombination combination);
    void placeholderTextChanged();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void edit(std::optional<platform::HotKeyShortcut> shortcut);

    std::optional<platform::HotKeyShortcut> m_shortcut;
    QString m_initialPlaceholder;
    QString m_placeholder;
    Qt::KeyboardModifiers m_heldModifiers;
    bool m_recording = false;
};

} // namespace quaymark
