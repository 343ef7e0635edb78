#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

class SettingsMenuPanelAnchor;

// One choice of a settings menu picker. Options are told apart by `id`.
struct SettingsMenuOption {
    QString id;
    QString title;
    std::optional<QString> subtitle;
    bool operator==(const SettingsMenuOption&) const = default;
};

class SettingsMenuList;

// The pop-up choice control of the settings kit: the chosen option's title with a down chevron;
// a click opens a floating list of all options under it, with a checkmark at the chosen one.
//
// The owner holds the selection: setSelection() only redraws; selectionChosen() reports a click on
// a row, after which the list closes. Texts are passed in already localised.
class SettingsDesignMenuPicker final : public QAbstractButton {
    Q_OBJECT
public:
    SettingsDesignMenuPicker(const QString& title, QList<SettingsMenuOption> options, SettingsMenuOption selection,
                             double menuMinimumWidth, double triggerMinimumWidth, QWidget* parent = nullptr);

    const QList<SettingsMenuOption>& options() const { return m_options; }
    const SettingsMenuOption& selection() const { return m_selection; }
    // A selection outside the options still shows its own title; no row is checked then.
    void setSelection(const SettingsMenuOption& selection);

    bool isPresented() const { return m_presented; }
    std::optional<QString> highlightedOptionID() const { return m_highlighted; }
    SettingsMenuPanelAnchor* panelAnchor() const { return m_anchor; }
    SettingsMenuList* list() const { return m_list; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void selectionChosen(const SettingsMenuOption& option);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void open();
    void setPresented(bool presented);
    void choose(const SettingsMenuOption& option);
    void setHighlighted(std::optional<QString> id);
    void rebuildList();

    QList<SettingsMenuOption> m_options;
    SettingsMenuOption m_selection;
    double m_menuMinimumWidth;
    double m_triggerMinimumWidth;
    bool m_presented = false;
    std::optional<QString> m_highlighted;
    SettingsMenuPanelAnchor* m_anchor;
    SettingsMenuList* m_list = nullptr;

    friend class SettingsMenuList;
};

// The open list of a menu picker; rows are drawn and hit-tested by this one widget.
class SettingsMenuList final : public QWidget {
    Q_OBJECT
public:
    SettingsMenuList(SettingsDesignMenuPicker* picker);

    // Row rectangles in the list's coordinates, in option order.
    QList<QRectF> rowRects() const;
    int rowAt(const QPointF& position) const;

    QSize sizeHint() const override;

    // Accessibility texts of a row: its title and "Selected" for the chosen one.
    QString rowAccessibilityValue(int row) const;
    // What a click on a row does; also the row's default accessibility action.
    void chooseRow(int row);
    int rowCount() const;
    SettingsDesignMenuPicker* picker() const { return m_picker; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double rowHeight(const SettingsMenuOption& option) const;
    double rowContentWidth(const SettingsMenuOption& option) const;

    SettingsDesignMenuPicker* m_picker;
};

} // namespace quaymark
