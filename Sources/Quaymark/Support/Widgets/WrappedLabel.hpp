#pragma once

#include <QLabel>

namespace quaymark {

// A label whose text wraps to the width its layout gives it, and which asks for the height its
// lines need there (heightForWidth). Its preferred width is the text's own width on one line,
// so a layout slot that keeps an item to its preferred width (an aligned item) still gives it
// every point the text can use; a plain QLabel would ask for a narrow guess and be cut to the
// lines that fit the slot's full width.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // While it wraps (it may be set not to): the natural width, and the height there.
    QSize sizeHint() const override;
    // The width the text takes on one line, margins included.
    int naturalWidth() const;
};

} // namespace quaymark
