#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace quaymark {

// The filled, bordered frame around the text inputs of the editor windows. It wraps one input
// and follows its keyboard focus: the accent border at 70 % and 1.4 points while focused, the
// input border at 1 point otherwise.
class QuaymarkInputChrome final : public QWidget {
    Q_OBJECT
public:
    QuaymarkInputChrome(QWidget* input, double cornerRadius, QWidget* parent = nullptr);

    QWidget* input() const { return m_input; }
    bool isFocused() const;
    QColor borderColor() const;
    double borderWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_input;
    double m_cornerRadius;
};

} // namespace quaymark
