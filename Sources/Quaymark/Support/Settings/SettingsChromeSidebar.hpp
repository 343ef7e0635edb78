#pragma once

#include "Support/Settings/SettingsCategory.hpp"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace quaymark {

class SettingsSidebarRowButton;

// The settings window's page list: every page in order, split into groups by dividers, 188 points
// wide. The owner holds the selection: setSelection() only redraws; selectionChosen() reports a
// click on a row.
class SettingsChromeSidebar final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsChromeSidebar(SettingsCategory selection, QWidget* parent = nullptr);

    SettingsCategory selection() const { return m_selection; }
    void setSelection(SettingsCategory selection);
    // The row of a page, in sidebar order.
    SettingsSidebarRowButton* rowButton(SettingsCategory category) const;
    const QList<QWidget*>& dividers() const { return m_dividers; }

Q_SIGNALS:
    void selectionChosen(SettingsCategory category);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsCategory m_selection;
    QList<SettingsSidebarRowButton*> m_rows;
    QList<QWidget*> m_dividers;
};

// One sidebar row: the page's icon in a 22-point box and its title, 36 points high.
class SettingsSidebarRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSidebarRowButton(const SettingsSidebarRow& row, QWidget* parent = nullptr);

    const SettingsSidebarRow& row() const { return m_row; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QColor foregroundColor() const;

    QSize sizeHint() const override { return {164, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    SettingsSidebarRow m_row;
    bool m_selected = false;
};

} // namespace quaymark
