#pragma once

#include "Services/BackgroundSounds/BackgroundSoundChoice.hpp"

#include <QAbstractButton>

namespace quaymark {

class QuaymarkSymbolView;

// One sound of the picker: its icon, title and selection dot in a rounded card, tinted while
// selected or hovered, with a download badge while the sound is not downloaded. Takes no focus.
class BackgroundSoundCard final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 10;
    static constexpr int kMinimumHeight = 110;

    BackgroundSoundCard(BackgroundSoundChoice choice, double panelFontSize, QWidget* parent = nullptr);

    const BackgroundSoundChoice& choice() const { return m_choice; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    // The badge; none while the sound is downloaded.
    QWidget* downloadBadge() const;
    // The title's point size (the font size rule of the cards).
    double titlePointSize() const { return m_titlePointSize; }

    // The icon's symbol and size for a sound ("RainOnRoof" draws two symbols, see the card).
    static QString soundSymbolName(const QString& systemName);
    static double iconSize(const QString& systemName);

Q_SIGNALS:
    void hoverEntered(const QString& id);
    void hoverLeft(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BackgroundSoundChoice m_choice;
    double m_titlePointSize;
    bool m_selected = false;
    bool m_hovered = false;
    QWidget* m_dot = nullptr;
    QuaymarkSymbolView* m_badge = nullptr;
};

} // namespace quaymark
