#include "Support/Widgets/WrappedLabel.hpp"

#include <QFontMetrics>

#include <algorithm>

namespace quaymark {

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

int WrappedLabel::naturalWidth() const
{
    const QMargins margins = contentsMargins();
    const int extra = margins.left() + margins.right() + 2 * margin() + std::max(indent(), 0);
    // One line per paragraph, measured as the label lays out an unwrapped text: the widest line.
    const QRect text = QFontMetrics(font()).boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                         Qt::AlignLeft, this->text());
    return text.width() + extra;
}

QSize WrappedLabel::sizeHint() const
{
    if (!wordWrap())
        return QLabel::sizeHint();
    const int width = naturalWidth();
    return {width, heightForWidth(width)};
}

} // namespace quaymark
