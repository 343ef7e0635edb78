#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QScreen;

namespace quaymark {

// The overlay's exit: a white circle with the exit icon; the first click arms it (a capsule that
// asks "Exit?"), a click on the armed button asks to end the mode.
class KeyboardScreenCleanModeExitButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit KeyboardScreenCleanModeExitButton(QWidget* parent = nullptr);

    bool isConfirmingExit() const { return m_isConfirmingExit; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // The first click: the overlay places the wider capsule.
    void armed();
    void exitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clicked();
    QString label() const;

    bool m_isConfirmingExit = false;
};

// One screen of the cleaning mode: black, frameless, above every other window, with the exit
// button 32 points from the right edge and 28 from the bottom.
class KeyboardScreenCleanModeOverlay final : public QWidget {
    Q_OBJECT
public:
    static inline const QString windowTitle = QStringLiteral("Quaymark Cleaning Mode");
    static constexpr int kButtonRightMargin = 32;
    static constexpr int kButtonBottomMargin = 28;

    explicit KeyboardScreenCleanModeOverlay(QScreen* screen);

    KeyboardScreenCleanModeExitButton* exitButton() const { return m_exitButton; }
    QScreen* targetScreen() const { return m_screen; }
    // Runs when the window closes by any other way than closeQuietly().
    void setClosedBySystem(std::function<void()> closed) { m_closedBySystem = std::move(closed); }
    void closeQuietly();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void placeButton();

    QScreen* m_screen;
    KeyboardScreenCleanModeExitButton* m_exitButton;
    std::function<void()> m_closedBySystem;
};

} // namespace quaymark
