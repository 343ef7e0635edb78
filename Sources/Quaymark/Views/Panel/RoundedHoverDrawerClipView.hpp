#pragma once

#include <QWidget>

namespace quaymark {

// A drawer's content view: a translucent rounded backdrop and the hosted view above it, both
// clipped to the corner radius.
class RoundedHoverDrawerClipView : public QWidget {
    Q_OBJECT
public:
    explicit RoundedHoverDrawerClipView(double cornerRadius, QWidget* parent = nullptr);

    double drawerCornerRadius() const { return m_cornerRadius; }
    // Replaces the hosted view (the clip view takes ownership; nullptr: none).
    void setHostedView(QWidget* view);
    QWidget* hostedView() const { return m_hosted; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_cornerRadius;
    QWidget* m_hosted = nullptr;
};

namespace HoverDrawerViews {

// Adds a view that fills the receiver.
void addPinnedSubview(QWidget* receiver, QWidget* subview);
// A text field or text editor, or a view inside one.
bool isInsideTextInput(const QWidget* view);

} // namespace HoverDrawerViews

} // namespace quaymark
