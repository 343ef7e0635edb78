#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quaymark {

// Shows arbitrary content in a small borderless floating panel right under a control (above it
// when there is no room below) and keeps it in step with a "presented" flag that the owner holds.
//
// The owner calls setPresented() with its flag (and refresh() after changing the content); the
// panel is placed on the next turn of the event loop. When the panel closes by itself (a click
// outside it, another application activated) or cannot be shown at all (the control is in no
// visible window), dismissed() tells the owner to set its flag back to false. Hiding because the
// owner said so, or because the control goes away, never reports back.
class SettingsMenuPanelAnchor final : public QObject {
    Q_OBJECT
public:
    // The anchor follows `control`'s bounds and lives as long as it.
    explicit SettingsMenuPanelAnchor(QWidget* control);
    ~SettingsMenuPanelAnchor() override;

    // The panel takes ownership of the content; a new content replaces (and deletes) the old one.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    bool isPresented() const { return m_presented; }
    void setPresented(bool presented);
    // The content changed: re-size and re-place the panel while presented.
    void refresh();

    // The panel window, once it has been shown.
    QWidget* panel() const { return m_panel; }
    bool isPanelVisible() const;

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedulePlacement();
    void showPanel();
    void hidePanel(bool updatesBinding);
    void ensurePanel();

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_content;
    QWidget* m_panel = nullptr;
    bool m_presented = false;
    bool m_isHiding = false;
};

} // namespace quaymark
