#include "Support/Panel/DrawerSearchField.hpp"

#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Panel/DrawerSearchKeyboardNavigation.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace quaymark {

namespace {

constexpr double kHintMaximumWidth = 180;

// Draws the submit hint behind the typed characters; takes no clicks.
class SubmitHintOverlay final : public QWidget {
public:
    SubmitHintOverlay(DrawerSearchField* field, QWidget* parent) : QWidget(parent), m_field(field)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAccessibleName({});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto text = m_field->submitHintText();
        if (!text)
            return;
        QPainter p(this);
        p.setClipRect(rect());
        p.setFont(m_field->lineEdit()->font());
        p.setPen(QuaymarkSystemColors::tertiaryLabel().resolve());
        const QRectF box = m_field->submitHintRect();
        const QString shown = QFontMetricsF(font()).elidedText(*text, Qt::ElideMiddle, box.width());
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }

private:
    DrawerSearchField* m_field;
};

} // namespace

void DrawerSearchLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void DrawerSearchLineEdit::focusOutEvent(QFocusEvent* event)
{
    m_composing = false;
    QLineEdit::focusOutEvent(event);
}

DrawerSearchClearButton::DrawerSearchClearButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(16, 16);
    setCursor(Qt::ArrowCursor);
    // Looked up each time the tip shows.
    quaymarkTip(this, [] { return QuaymarkL10n::string("common.clearSearch", "Clear Search"); });
}

void DrawerSearchClearButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QuaymarkSystemColors::secondaryLabel().resolve();
    const QPixmap icon = QuaymarkIcons::pixmap(QStringLiteral("xmark.circle.fill"), 16, color, devicePixelRatioF());
    p.drawPixmap(QRectF(0, 0, 16, 16), icon, QRectF(icon.rect()));
}

DrawerSearchField::DrawerSearchField(const QString& prompt, QWidget* parent)
    : QWidget(parent), m_edit(new DrawerSearchLineEdit(this)), m_clear(new DrawerSearchClearButton(this)),
      m_prompt(prompt)
{
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette editPalette = m_edit->palette();
    editPalette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(editPalette);
    m_edit->setPlaceholderText(prompt);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(7);
    auto* icon = new QWidget(this);
    icon->setFixedSize(16, 16);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->installEventFilter(this);
    icon->setObjectName(QStringLiteral("searchIcon"));
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(m_edit, 1, Qt::AlignVCenter);
    layout->addWidget(m_clear, 0, Qt::AlignVCenter);

    m_hint = new SubmitHintOverlay(this, m_edit);
    m_hint->setAccessibleDescription({});

    m_edit->installEventFilter(this);
    new DrawerSearchKeyHandler(m_edit, DrawerSearchKeyHandler::Actions{
        .selectedIndex = [this] { return m_selectedIndex; },
        .setSelectedIndex =
            [this](int index) {
                m_selectedIndex = index;
                Q_EMIT selectedIndexChanged(index);
            },
        .count = [this] { return m_resultCount; },
        .columnCount = [this] { return m_columnCount; },
        .onEscape = [this] { Q_EMIT escapeRequested(); },
        .onSubmit = [this] { Q_EMIT submitted(); },
        .isComposing = [this] { return m_edit->isComposing(); },
    });

    // Typing, Escape and the clear button all change the query; only the drawer's own setText()
    // is not reported back.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        if (!m_settingText)
            Q_EMIT textEdited(text);
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_edit->setText(QString());
        focusLater();
    });
    refresh();
}

QString DrawerSearchField::text() const
{
    return m_edit->text();
}

void DrawerSearchField::setText(const QString& text)
{
    if (m_edit->text() == text)
        return;
    m_settingText = true;
    m_edit->setText(text);
    m_settingText = false;
    refresh();
}

void DrawerSearchField::setPromptHidden(bool hidden)
{
    m_promptHidden = hidden;
    refresh();
}

bool DrawerSearchField::isFocused() const
{
    return m_edit->hasFocus();
}

void DrawerSearchField::setFocused(bool focused)
{
    if (focused)
        m_edit->setFocus(Qt::OtherFocusReason);
    else
        m_edit->clearFocus();
}

void DrawerSearchField::setFieldFont(const QFont& font)
{
    m_edit->setFont(font);
    m_hint->setFont(font);
    refresh();
}

void DrawerSearchField::setSubmitHint(std::optional<QString> hint)
{
    m_submitHint = std::move(hint);
    refresh();
}

std::optional<QString> DrawerSearchField::submitHintText() const
{
    if (!m_submitHint || m_edit->text().isEmpty())
        return std::nullopt;
    return QuaymarkL10n::format("common.searchSubmitHint", " — Open %@", *m_submitHint);
}

QRectF DrawerSearchField::submitHintRect() const
{
    const QFontMetricsF metrics(m_edit->font());
    // The line edit's own text inset: its text margins plus the style's fixed horizontal margin.
    const QMargins margins = m_edit->textMargins();
    const double textStart = margins.left() + 2;
    const double x = textStart + metrics.horizontalAdvance(m_edit->text());
    const double width = std::min(kHintMaximumWidth, metrics.horizontalAdvance(submitHintText().value_or(QString())));
    return {x, 0, std::ceil(width) + 1, static_cast<double>(m_edit->height())};
}

QColor DrawerSearchField::borderColor() const
{
    return isFocused() ? QuaymarkThemeColors::controlAccent().opacity(0.7).resolve() : QColor(Qt::transparent);
}

double DrawerSearchField::borderWidth() const
{
    return isFocused() ? 1.4 : 1.0;
}

void DrawerSearchField::refresh()
{
    m_edit->setPlaceholderText(m_promptHidden ? QString() : m_prompt);
    m_clear->setVisible(!m_edit->text().isEmpty());
    m_clear->setAccessibleName(QuaymarkL10n::string("common.clearSearch", "Clear Search"));
    m_hint->setGeometry(m_edit->rect());
    m_hint->update();
    update();
}

void DrawerSearchField::revealAndFocus()
{
    if (!m_promptHidden) {
        m_promptHidden = true;
        refresh();
        Q_EMIT promptHiddenChanged(true);
    }
    focusLater();
}

void DrawerSearchField::focusLater()
{
    QMetaObject::invokeMethod(this, [this] { m_edit->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void DrawerSearchField::mousePressEvent(QMouseEvent* event)
{
    // The whole padded pill counts as the field.
    if (event->button() == Qt::LeftButton)
        revealAndFocus();
    QWidget::mousePressEvent(event);
}

bool DrawerSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                revealAndFocus();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            Q_EMIT focusChanged(event->type() == QEvent::FocusIn);
            break;
        case QEvent::Resize:
            m_hint->setGeometry(m_edit->rect());
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("searchIcon")) {
        auto* icon = static_cast<QWidget*>(watched);
        QPainter p(icon);
        const QPixmap glass = QuaymarkIcons::pixmap(QStringLiteral("magnifyingglass"), 16,
                                                   QuaymarkSystemColors::secondaryLabel().resolve(),
                                                   icon->devicePixelRatioF());
        p.drawPixmap(QRectF(0, 0, 16, 16), glass, QRectF(glass.rect()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DrawerSearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(QuaymarkSystemColors::label().opacity(0.08).resolve());
    p.drawRoundedRect(bounds, 10, 10);
    // Stroked inside the edge, so the line never grows the shape.
    const double width = borderWidth();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(borderColor(), width));
    const double inset = width / 2;
    p.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);
}

} // namespace quaymark
