#include "Views/Finder/Tags/FinderDrawerTagEditorWindow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"
#include "Services/Finder/Tags/FinderDrawerCustomTagSettings.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kTagEditorCornerRadius = 7;

// A label without a colour draws in the secondary label colour.
QColor tagEditorDotColor(int labelNumber)
{
    const QColor color = FinderDrawerColorTags::labelColor(labelNumber);
    return color.isValid() ? color : QColor(60, 60, 67, 153);
}

QColor tagEditorForeground(const QWidget* widget, double opacity)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}

// Sizes are in points of the window's own scale: one point, one logical pixel.
QFont tagEditorFont(const QWidget* widget, double pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(int(pointSize));
    font.setWeight(weight);
    return font;
}

// The icon as a template image, or an empty image of that size.
QLabel* tagEditorIcon(const QString& name, double pointSize, int frame, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setFixedSize(frame, frame);
    icon->setAlignment(Qt::AlignCenter);
    QPixmap pixmap{QSize(int(pointSize), int(pointSize))};
    pixmap.fill(Qt::transparent);
    if (QuaymarkIcons::catalogue().hasIcon(name) || QuaymarkIcons::image(name, pointSize))
        pixmap = QuaymarkIcons::pixmap(name, pointSize, tagEditorForeground(parent, 0.55));
    icon->setPixmap(pixmap);
    return icon;
}

// A filled 9-point dot.
class TagEditorDot final : public QWidget {
public:
    TagEditorDot(int labelNumber, QWidget* parent) : QWidget(parent), m_color(tagEditorDotColor(labelNumber)) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// A colour choice: its dot and name in a rounded button, outlined in the accent colour while
// chosen. The name is drawn in the button's font, which the colour row sets for all of them.
class TagEditorColorButton final : public QAbstractButton {
public:
    TagEditorColorButton(const FinderDrawerTagColorChoice& choice, QWidget* parent)
        : QAbstractButton(parent), m_color(tagEditorDotColor(choice.labelNumber))
    {
        setText(choice.name);
        setToolTip(choice.name);
        setAccessibleName(choice.name);
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(tagEditorFont(this, FinderDrawerTagColorRow::kLargestPixelSize));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double line = isChecked() ? 1.4 : 1.0;
        const QRectF area = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        painter.setBrush(tagEditorForeground(this, isChecked() ? 0.1 : 0.05));
        QColor border = isChecked() ? QuaymarkThemeColors::controlAccent().resolve() : tagEditorForeground(this, 0.08);
        if (isChecked())
            border.setAlphaF(0.7f);
        painter.setPen(QPen(border, line));
        painter.drawRoundedRect(area, kTagEditorCornerRadius, kTagEditorCornerRadius);
        using Row = FinderDrawerTagColorRow;
        const double room = width() - Row::kNameExtra;
        const QFontMetricsF metrics(font());
        const QString name = metrics.horizontalAdvance(text()) <= room ? text() : metrics.elidedText(text(), Qt::ElideRight, room);
        const double contentWidth = Row::kDot + Row::kDotGap + metrics.horizontalAdvance(name);
        const double left = (width() - contentWidth) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(left, (height() - Row::kDot) / 2.0, Row::kDot, Row::kDot));
        painter.setPen(palette().color(QPalette::WindowText));
        const double nameLeft = left + Row::kDot + Row::kDotGap;
        painter.drawText(QRectF(nameLeft, 0, width() - nameLeft, height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    }

private:
    QColor m_color;
};

// A managed tag's row: rounded, faintly filled and outlined.
class TagEditorRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(tagEditorForeground(this, 0.04));
        painter.setPen(QPen(tagEditorForeground(this, 0.08), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTagEditorCornerRadius, kTagEditorCornerRadius);
    }
};

QWidget* tagEditorFormRow(const QString& label, QWidget* content, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* title = new QLabel(label, row);
    title->setFont(tagEditorFont(row, 14));
    title->setFixedWidth(42);
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addWidget(content, 1, Qt::AlignVCenter);
    return row;
}

} // namespace

FinderDrawerTagColorRow::FinderDrawerTagColorRow(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FinderDrawerTagColorRow::addButton(QAbstractButton* button)
{
    button->setParent(this);
    m_buttons.append(button);
    updateGeometry();
    layOutButtons();
}

int FinderDrawerTagColorRow::neededWidth(const QFont& font) const
{
    const QFontMetricsF metrics(font);
    double width = kSpacing * std::max(0.0, double(m_buttons.size()) - 1);
    for (const QAbstractButton* button : m_buttons)
        width += std::ceil(metrics.horizontalAdvance(button->text())) + kNameExtra;
    return int(std::ceil(width));
}

QFont FinderDrawerTagColorRow::buttonFont() const
{
    QFont font = tagEditorFont(this, kLargestPixelSize);
    for (int size = kLargestPixelSize; size > kSmallestPixelSize && neededWidth(font) > width(); --size)
        font.setPixelSize(size - 1);
    return font;
}

QSize FinderDrawerTagColorRow::sizeHint() const
{
    return {neededWidth(tagEditorFont(this, kLargestPixelSize)), kButtonHeight};
}

QSize FinderDrawerTagColorRow::minimumSizeHint() const
{
    return {0, kButtonHeight};
}

void FinderDrawerTagColorRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutButtons();
}

void FinderDrawerTagColorRow::layOutButtons()
{
    if (m_buttons.isEmpty())
        return;
    const QFont font = buttonFont();
    const QFontMetricsF metrics(font);
    QList<double> widths;
    for (const QAbstractButton* button : std::as_const(m_buttons))
        widths.append(std::ceil(metrics.horizontalAdvance(button->text())) + kNameExtra);
    // Too long even at the smallest size: every button gets an equal share, at least its dot.
    const double room = width() - kSpacing * (double(m_buttons.size()) - 1);
    double total = 0;
    for (const double w : std::as_const(widths))
        total += w;
    if (total > room) {
        const double share = std::max(room / double(m_buttons.size()), double(kNameExtra));
        for (double& w : widths)
            w = std::min(w, share);
    }
    double left = 0;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QAbstractButton* button = m_buttons.at(i);
        button->setFont(font);
        button->setGeometry(int(std::lround(left)), 0, int(std::floor(widths.at(i))), kButtonHeight);
        left += widths.at(i) + kSpacing;
    }
}

FinderDrawerTagEditorWindow::FinderDrawerTagEditorWindow(FinderDrawerTagEditorMode mode, QList<FinderDrawerTagColorChoice> colors,
                                                         Callbacks callbacks, int selectedLabelNumber,
                                                         QList<FinderDrawerTagEditorTag> managedTags, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_colors(std::move(colors)), m_callbacks(std::move(callbacks)),
      m_selectedLabelNumber(selectedLabelNumber), m_managedTags(std::move(managedTags))
{
    setObjectName(QStringLiteral("FinderDrawerTagEditorWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 14);
    layout->setSpacing(0);
    layout->addWidget(titleRow());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 60);"));
    layout->addWidget(divider);
    if (m_mode == FinderDrawerTagEditorMode::create)
        buildCreate(layout);
    else
        buildManage(layout);
    layout->addWidget(footer());
}

QWidget* FinderDrawerTagEditorWindow::titleRow()
{
    auto* row = new QWidget(this);
    row->setMinimumHeight(36);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    const bool creates = m_mode == FinderDrawerTagEditorMode::create;
    line->addStretch();
    line->addWidget(tagEditorIcon(creates ? QStringLiteral("tag") : QStringLiteral("tag.fill"), 15, 18, row));
    auto* title = new QLabel(creates ? QuaymarkL10n::string(QStringLiteral("finder.tag.new"), QStringLiteral("New Tag"))
                                     : QuaymarkL10n::string(QStringLiteral("finder.tag.manage"), QStringLiteral("Manage Tags")),
                             row);
    title->setObjectName(QStringLiteral("tagEditorTitle"));
    title->setFont(tagEditorFont(row, 13, QFont::DemiBold));
    line->addWidget(title);
    line->addStretch();
    return row;
}

void FinderDrawerTagEditorWindow::buildCreate(QVBoxLayout* layout)
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(12);

    m_name = new QLineEdit(content);
    m_name->setObjectName(QStringLiteral("tagName"));
    m_name->setPlaceholderText(QuaymarkL10n::string(QStringLiteral("finder.tag.name"), QStringLiteral("Tag Name")));
    m_name->setFixedHeight(32);
    m_name->setTextMargins(9 - 2, 0, 9 - 2, 0);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { border-radius: 7px; }"));
    connect(m_name, &QLineEdit::returnPressed, this, &FinderDrawerTagEditorWindow::commitCreate);
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        m_refusal->clear();
        updateAddButton();
    });
    column->addWidget(tagEditorFormRow(QuaymarkL10n::string(QStringLiteral("shortcutEditor.name"), QStringLiteral("Name")), m_name, content));

    m_colorRow = new FinderDrawerTagColorRow(content);
    for (const FinderDrawerTagColorChoice& choice : m_colors) {
        auto* button = new TagEditorColorButton(choice, m_colorRow);
        button->setObjectName(QStringLiteral("tagColor%1").arg(choice.labelNumber));
        button->setChecked(choice.labelNumber == m_selectedLabelNumber);
        connect(button, &QAbstractButton::clicked, this, [this, label = choice.labelNumber] { selectLabelNumber(label); });
        m_colorRow->addButton(button);
    }
    column->addWidget(tagEditorFormRow(QuaymarkL10n::string(QStringLiteral("finder.tag.color"), QStringLiteral("Color")), m_colorRow, content));

    m_refusal = new QLabel(content);
    m_refusal->setObjectName(QStringLiteral("tagNameRefusal"));
    m_refusal->setFont(tagEditorFont(content, 12));
    m_refusal->setStyleSheet(QStringLiteral("color: #d70015;"));
    m_refusal->setWordWrap(true);
    column->addWidget(m_refusal);
    layout->addWidget(content);
    layout->addStretch();
}

void FinderDrawerTagEditorWindow::buildManage(QVBoxLayout* layout)
{
    auto* content = new QWidget(this);
    m_manageArea = new QVBoxLayout(content);
    m_manageArea->setContentsMargins(0, 14, 0, 0);
    m_manageArea->setSpacing(0);
    layout->addWidget(content, 1);
    fillManagedRows();
}

QWidget* FinderDrawerTagEditorWindow::footer()
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch();
    const bool creates = m_mode == FinderDrawerTagEditorMode::create;
    auto* cancel = new QPushButton(creates ? QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel"))
                                           : QuaymarkL10n::string(QStringLiteral("common.close"), QStringLiteral("Close")),
                                   row);
    cancel->setObjectName(QStringLiteral("tagEditorCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &FinderDrawerTagEditorWindow::close);
    line->addWidget(cancel);
    if (creates) {
        m_add = new QPushButton(QuaymarkL10n::string(QStringLiteral("common.add"), QStringLiteral("Add")), row);
        m_add->setObjectName(QStringLiteral("tagEditorAdd"));
        m_add->setDefault(true);
        connect(m_add, &QPushButton::clicked, this, &FinderDrawerTagEditorWindow::commitCreate);
        line->addWidget(m_add);
        updateAddButton();
    }
    return row;
}

void FinderDrawerTagEditorWindow::fillManagedRows()
{
    while (QLayoutItem* item = m_manageArea->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (m_managedTags.isEmpty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("tagEditorEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setSpacing(8);
        column->addStretch();
        column->addWidget(tagEditorIcon(QStringLiteral("tag"), 24, 24, empty), 0, Qt::AlignHCenter);
        auto* text = new QLabel(QuaymarkL10n::string(QStringLiteral("finder.tag.custom.empty"), QStringLiteral("No Custom Tags Yet")), empty);
        text->setFont(tagEditorFont(empty, 13));
        text->setStyleSheet(QStringLiteral("color: palette(placeholder-text);"));
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch();
        m_manageArea->addWidget(empty, 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(8);
    for (const FinderDrawerTagEditorTag& tag : m_managedTags) {
        auto* row = new TagEditorRow(list);
        row->setObjectName(QStringLiteral("managedTag"));
        row->setFixedHeight(kManagedRowHeight);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(11, 0, 6, 0);
        line->setSpacing(9);
        line->addWidget(new TagEditorDot(tag.labelNumber, row));
        auto* name = new QLabel(tag.name, row);
        name->setObjectName(QStringLiteral("managedTagName"));
        name->setFont(tagEditorFont(row, 13));
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name, 1);
        auto* remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("managedTagDelete"));
        remove->setFlat(true);
        remove->setAutoDefault(false);
        remove->setFixedSize(28, 28);
        remove->setIcon(QIcon(QuaymarkIcons::pixmap(QStringLiteral("trash"), 13, QColor(0xFF, 0x3B, 0x30))));
        remove->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.tag.delete"), QStringLiteral("Delete Tag")));
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QPushButton::clicked, this, [this, tag] { deleteTag(tag); });
        line->addWidget(remove);
        rows->addWidget(row);
    }
    rows->addStretch();
    scroll->setWidget(list);
    m_manageArea->addWidget(scroll, 1);
}

QString FinderDrawerTagEditorWindow::refusal() const
{
    return m_refusal ? m_refusal->text() : QString();
}

void FinderDrawerTagEditorWindow::selectLabelNumber(int labelNumber)
{
    m_selectedLabelNumber = labelNumber;
    if (!m_colorRow)
        return;
    for (auto* button : m_colorRow->findChildren<QAbstractButton*>())
        button->setChecked(button->objectName() == QStringLiteral("tagColor%1").arg(labelNumber));
}

void FinderDrawerTagEditorWindow::updateAddButton()
{
    if (m_add && m_name)
        m_add->setEnabled(!m_name->text().trimmed().isEmpty());
}

void FinderDrawerTagEditorWindow::commitCreate()
{
    const QString name = m_name ? m_name->text().trimmed() : QString();
    if (name.isEmpty())
        return;
    if (!FinderDrawerCustomTagSettings::isAcceptableName(name)) {
        m_refusal->setText(QuaymarkL10n::string(QStringLiteral("finder.tag.invalidName"),
                                                QStringLiteral("A tag name cannot contain a comma or a line break.")));
        return;
    }
    if (m_callbacks.onCreate)
        m_callbacks.onCreate(name, m_selectedLabelNumber);
    close();
}

void FinderDrawerTagEditorWindow::deleteTag(const FinderDrawerTagEditorTag& tag)
{
    deleteTag(tag.name);
}

void FinderDrawerTagEditorWindow::deleteTag(const QString& name)
{
    m_managedTags.removeIf([&](const FinderDrawerTagEditorTag& kept) { return kept.name == name; });
    if (m_manageArea)
        fillManagedRows();
    if (m_callbacks.onDelete)
        m_callbacks.onDelete(name);
}

void FinderDrawerTagEditorWindow::close()
{
    if (m_callbacks.onClose)
        m_callbacks.onClose();
}

void FinderDrawerTagEditorWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_mode == FinderDrawerTagEditorMode::create) {
        if (m_add && m_add->isEnabled())
            commitCreate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FinderDrawerTagEditorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_name)
        m_name->setFocus(Qt::OtherFocusReason);
}

} // namespace quaymark
