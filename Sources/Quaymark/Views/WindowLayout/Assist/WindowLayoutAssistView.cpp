#include "Views/WindowLayout/Assist/WindowLayoutAssistView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistColors.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// The close button: the "xmark" icon in a 22-point square with a hover fill.
class WindowLayoutAssistCloseButton final : public QAbstractButton {
public:
    explicit WindowLayoutAssistCloseButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(22, 22);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QuaymarkL10n::text(QStringLiteral("windowLayout.assist.close"), QStringLiteral("Close")));
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        const WindowLayoutAssistColors colors = WindowLayoutAssistColors::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(WindowLayoutAssistColors::withOpacity(colors.ink, isDown() ? 0.1 : 0.06));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QPixmap mark = QuaymarkIcons::pixmap(QStringLiteral("xmark"), 11, colors.secondaryText, devicePixelRatioF());
        const QSizeF size = mark.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), mark);
    }
};

} // namespace

WindowLayoutAssistRow::WindowLayoutAssistRow(WindowLayoutAssistItem item, QImage icon, QWidget* parent)
    : QAbstractButton(parent), m_item(std::move(item)), m_icon(std::move(icon))
{
    setFocusPolicy(Qt::NoFocus);
    setText(m_item.name);
    setAccessibleName(m_item.name);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WindowLayoutAssistRow::sizeHint() const { return QSize(WindowLayoutAssistView::width - 2 * WindowLayoutAssistView::padding, height); }

void WindowLayoutAssistRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void WindowLayoutAssistRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

void WindowLayoutAssistRow::paintEvent(QPaintEvent*)
{
    const WindowLayoutAssistColors colors = WindowLayoutAssistColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(WindowLayoutAssistColors::withOpacity(colors.ink, isDown() ? 0.1 : 0.06));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    constexpr int inset = 8;
    constexpr int iconSize = 22;
    const QRectF iconRect(inset, (height - iconSize) / 2.0, iconSize, iconSize);
    if (!m_icon.isNull())
        painter.drawImage(iconRect, m_icon);
    double right = width() - inset;
    if (!m_item.running) {
        const QString open = QuaymarkL10n::text(QStringLiteral("windowLayout.assist.open"), QStringLiteral("Open"));
        const QFont hintFont = QuaymarkFont::system(11);
        const double hintWidth = QFontMetricsF(hintFont).horizontalAdvance(open);
        painter.setFont(hintFont);
        painter.setPen(colors.secondaryText);
        painter.drawText(QRectF(right - hintWidth, 0, hintWidth, height), Qt::AlignVCenter | Qt::AlignRight, open);
        right -= hintWidth + 10;
    }
    const QFont nameFont = QuaymarkFont::system(13);
    painter.setFont(nameFont);
    painter.setPen(colors.text);
    const double left = iconRect.right() + 10;
    const QString name = QFontMetricsF(nameFont).elidedText(m_item.name, Qt::ElideRight, std::max(0.0, right - left));
    painter.drawText(QRectF(left, 0, std::max(0.0, right - left), height), Qt::AlignVCenter | Qt::AlignLeft, name);
}

WindowLayoutAssistView::WindowLayoutAssistView(WindowLayoutAssistSearch search,
                                               std::function<void(const WindowLayoutAssistItem&)> onPick,
                                               std::function<void()> onClose, const platform::Workspace* workspace,
                                               QWidget* parent)
    : QWidget(parent), m_search(std::move(search)), m_onPick(std::move(onPick)), m_onClose(std::move(onClose)),
      m_workspace(workspace)
{
    const WindowLayoutAssistColors colors = WindowLayoutAssistColors::current();
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(10);

    auto* titleBar = new QHBoxLayout;
    titleBar->setContentsMargins(0, 0, 0, 0);
    titleBar->setSpacing(8);
    auto* title = new QLabel(QuaymarkL10n::text(QStringLiteral("windowLayout.assist.title"), QStringLiteral("Fill the Other Half")), this);
    title->setFont(QuaymarkFont::system(13, QFont::DemiBold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, colors.text);
    title->setPalette(titlePalette);
    titleBar->addWidget(title);
    titleBar->addStretch(1);
    m_close = new WindowLayoutAssistCloseButton(this);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (const std::function<void()> close = m_onClose)
            close();
    });
    titleBar->addWidget(m_close);
    column->addLayout(titleBar);

    auto* searchBar = new QWidget(this);
    searchBar->setObjectName(QStringLiteral("windowLayoutAssistSearchBar"));
    searchBar->setFixedHeight(28);
    searchBar->setAttribute(Qt::WA_StyledBackground);
    const QColor fill = WindowLayoutAssistColors::withOpacity(colors.ink, 0.05);
    searchBar->setStyleSheet(QStringLiteral("#windowLayoutAssistSearchBar { background: rgba(%1,%2,%3,%4); border-radius: 7px; }")
                                 .arg(fill.red())
                                 .arg(fill.green())
                                 .arg(fill.blue())
                                 .arg(fill.alpha()));
    auto* searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(8, 0, 8, 0);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(searchBar);
    glass->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("magnifyingglass"), 12, colors.secondaryText, devicePixelRatioF()));
    glass->setFixedSize(12, 12);
    searchRow->addWidget(glass);
    m_field = new QLineEdit(searchBar);
    m_field->setFrame(false);
    m_field->setFont(QuaymarkFont::system(13));
    m_field->setPlaceholderText(QuaymarkL10n::text(QStringLiteral("windowLayout.assist.search"), QStringLiteral("Search apps")));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, colors.text);
    fieldPalette.setColor(QPalette::PlaceholderText, colors.secondaryText);
    m_field->setPalette(fieldPalette);
    searchRow->addWidget(m_field, 1);
    column->addWidget(searchBar);

    auto* scroll = new QScrollArea(this);
    scroll->setFixedHeight(listHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget(scroll);
    m_rowsHost->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rowsHost);
    column->addWidget(scroll);

    connect(m_field, &QLineEdit::textChanged, this, [this] { rebuildRows(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QList<WindowLayoutAssistItem> found = results();
        if (!found.isEmpty())
            pick(found.first());
    });
    rebuildRows();
}

QString WindowLayoutAssistView::query() const { return m_field->text(); }

void WindowLayoutAssistView::focusSearch() { m_field->setFocus(Qt::OtherFocusReason); }

void WindowLayoutAssistView::rebuildRows()
{
    for (WindowLayoutAssistRow* row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    const QList<WindowLayoutAssistItem> found = results();
    int position = 0;
    for (const WindowLayoutAssistItem& item : found) {
        QImage icon = item.icon;
        if (icon.isNull() && item.appURL && m_workspace)
            icon = m_workspace->icon(item.appURL->toLocalFile());
        auto* row = new WindowLayoutAssistRow(item, std::move(icon), m_rowsHost);
        connect(row, &QAbstractButton::clicked, this, [this, row] { pick(row->item()); });
        m_rowsLayout->insertWidget(position++, row);
        m_rows.append(row);
    }
}

void WindowLayoutAssistView::pick(const WindowLayoutAssistItem& item)
{
    if (const std::function<void(const WindowLayoutAssistItem&)> picked = m_onPick)
        picked(item);
}

void WindowLayoutAssistView::paintEvent(QPaintEvent*)
{
    const WindowLayoutAssistColors colors = WindowLayoutAssistColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

} // namespace quaymark
