#pragma once

#include <QWidget>

namespace quaymark {

// The content of every window-layout panel: holds one root view filling it. Presses reach the
// root view at once even while the program is not active (no click is spent on activation).
class WindowLayoutHostingView final : public QWidget {
    Q_OBJECT
public:
    explicit WindowLayoutHostingView(QWidget* rootView, QWidget* parent = nullptr);

    QWidget* rootView() const { return m_rootView; }
    QSize sizeHint() const override;

private:
    QWidget* m_rootView;
};

// A frameless window-layout panel: a tool window above floating windows, on every workspace,
// shown without taking the keyboard, marked with the window-layout panel identifier.
namespace WindowLayoutPanels {

QWidget* makePanel(bool takesKeyboard);
// Replaces the panel's content (the earlier one is deleted); none: the panel is left empty.
void setContentView(QWidget& panel, WindowLayoutHostingView* content);
WindowLayoutHostingView* contentView(const QWidget& panel);

} // namespace WindowLayoutPanels

} // namespace quaymark
