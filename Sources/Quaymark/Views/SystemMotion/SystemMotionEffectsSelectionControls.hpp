#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace quaymark {

// A rounded tick box: accent fill with a white tick when selected, the control background with a
// faint border otherwise. Its size comes from the caller.
class SystemMotionEffectsSelectionBox final : public QWidget {
    Q_OBJECT
public:
    explicit SystemMotionEffectsSelectionBox(QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
};

// The select-all control: a tick box and "All", dimmed while disabled; never takes focus.
class SystemMotionEffectsAllSelectionButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SystemMotionEffectsAllSelectionButton(QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SystemMotionEffectsSelectionBox* m_box;
    bool m_selected = false;
};

// One option as a tickable card: tick, title, the option's symbol, a rounded border that shows the
// tick and the pointer. Never takes focus.
class SystemMotionEffectsOptionCard final : public QAbstractButton {
    Q_OBJECT
public:
    SystemMotionEffectsOptionCard(QString optionID, const QString& title, const QString& symbolName, double fontSize,
                                  QWidget* parent = nullptr);
    const QString& optionID() const { return m_optionID; }
    bool isTicked() const { return m_ticked; }
    void setTicked(bool ticked);
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateTick();

    QString m_optionID;
    class QuaymarkSymbolView* m_tick;
    bool m_ticked = false;
    bool m_hovered = false;
};

} // namespace quaymark
