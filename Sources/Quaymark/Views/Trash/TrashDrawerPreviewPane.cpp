#include "Views/Trash/TrashDrawerPreviewPane.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerMetadataRows.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Panel/DrawerSectionTitle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewLabels.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailView.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace quaymark {

namespace {

QString trashDeleteText()
{
    return QuaymarkL10n::string(QStringLiteral("trash.delete"), QStringLiteral("Delete Permanently"));
}

} // namespace

std::optional<QString> TrashDrawerPreviewPane::kindText(const TrashItem& item)
{
    // By name only: the pane is built on the main thread, which reads no file.
    const QMimeDatabase database;
    if (item.isDirectory) {
        const QString folder = database.mimeTypeForName(QStringLiteral("inode/directory")).comment();
        return folder.isEmpty() ? std::nullopt : std::optional(folder);
    }
    for (const QMimeType& type : database.mimeTypesForFileName(item.name)) {
        if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
            return type.comment();
    }
    return std::nullopt;
}

QString TrashDrawerPreviewPane::dateText(const QDateTime& date)
{
    return FinderDrawerMetadataRows::dateText(date);
}

QList<TrashDrawerPreviewPane::InfoLine> TrashDrawerPreviewPane::infoLines(const TrashItem& item)
{
    QList<InfoLine> lines;
    if (const auto kind = kindText(item))
        lines.append({QuaymarkL10n::string(QStringLiteral("finder.metadata.kind"), QStringLiteral("Kind")), *kind});
    if (item.deletedAt)
        lines.append({QuaymarkL10n::string(QStringLiteral("trash.metadata.deleted"), QStringLiteral("Deleted")),
                      dateText(*item.deletedAt)});
    if (item.modificationDate)
        lines.append({QuaymarkL10n::string(QStringLiteral("finder.metadata.modified"), QStringLiteral("Modified")),
                      dateText(*item.modificationDate)});
    return lines;
}

TrashDrawerPreviewPane::TrashDrawerPreviewPane(const TrashItem& item, double panelFontSize, QWidget* parent)
    : QWidget(parent), m_item(item), m_panelFontSize(panelFontSize)
{
    setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(m_scroll);

    auto* content = new FinderDrawerPreviewWrappingBox;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    stack->setSpacing(kSectionSpacing);
    buildHeader(stack);
    buildActions(stack);
    m_info = new QWidget(content);
    m_infoLayout = new QVBoxLayout(m_info);
    m_infoLayout->setContentsMargins(0, kInfoVerticalSpace, 0, kInfoVerticalSpace);
    m_infoLayout->setSpacing(kInfoSpacing);
    stack->addWidget(m_info);
    stack->addStretch(1);
    m_scroll->setWidget(content);
    rebuildInfo();
}

void TrashDrawerPreviewPane::buildHeader(QVBoxLayout* content)
{
    auto* header = new QVBoxLayout;
    m_header = header;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(kHeaderSpacing);
    m_thumbnail = new FinderDrawerThumbnailView(m_item.url, true);
    m_thumbnail->setPreferredSize(QSize(kThumbnailMaximumHeight, kThumbnailMaximumHeight));
    m_thumbnail->setMinimumHeight(kThumbnailMinimumHeight);
    m_thumbnail->setMaximumHeight(kThumbnailMaximumHeight);
    m_thumbnail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(m_thumbnail);

    content->addLayout(header);
    buildTitle();
}

void TrashDrawerPreviewPane::buildTitle()
{
    m_title = new FinderDrawerPreviewValueLabel(displayedFileName(m_item.name), kTitleLineLimit);
    m_title->setFont(QuaymarkFont::system(titleFontSize(m_panelFontSize), QFont::DemiBold));
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_header->addWidget(m_title);
}

void TrashDrawerPreviewPane::sizePutBack()
{
    const QString title = QuaymarkL10n::string(QStringLiteral("trash.restore"), QStringLiteral("Put Back"));
    m_putBack->button()->setText(title);
    // Ideal width: symbol, the button's 5-point gap, the whole title, the paddings.
    const double titleWidth = QFontMetricsF(m_putBack->button()->font()).horizontalAdvance(title);
    m_putBack->setFixedSize(int(std::ceil(kButtonSymbolSize + 5 + titleWidth + 1)) + 2 * kButtonPadding, kButtonHeight);
}

void TrashDrawerPreviewPane::buildActions(QVBoxLayout* content)
{
    m_actions = new QWidget;
    m_actionLayout = new QHBoxLayout(m_actions);
    m_actionLayout->setContentsMargins(0, kActionTopSpace, 0, 0);
    // Buttons keep their ideal widths; where they do not fit they run past the trailing edge
    // instead of widening the whole pane.
    m_actionLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_actions->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_actions->setFixedHeight(kActionTopSpace + kButtonHeight);
    m_actionLayout->setSpacing(kActionSpacing);
    const auto shape = DrawerHoverButtonStyle::roundedRectangle(kButtonCornerRadius);
    const double detailSize = detailFontSize(m_panelFontSize);

    m_putBack = new DrawerFilledButton(DrawerHoverButtonStyle{.shape = shape, .color = {}, .hoverColor = {}},
                                       QuaymarkThemeColors::primaryButtonFill(), shape, m_actions);
    m_putBack->setLabelColor(QuaymarkThemeColors::primaryButtonText());
    const QString putBackTitle = QuaymarkL10n::string(QStringLiteral("trash.restore"), QStringLiteral("Put Back"));
    const QFont putBackFont = QuaymarkFont::system(detailSize, QFont::DemiBold);
    m_putBack->button()->setFont(putBackFont);
    m_putBack->setSymbol(QStringLiteral("arrow.uturn.backward"), kButtonSymbolSize);
    m_putBack->button()->setAccessibleName(putBackTitle);
    sizePutBack();
    connect(m_putBack->button(), &QAbstractButton::clicked, this, [this] { Q_EMIT restoreRequested(m_item); });

    m_delete = new DrawerFilledButton(DrawerHoverButtonStyle{.shape = shape, .color = {}, .hoverColor = {}},
                                      QuaymarkSystemColors::label().opacity(kDeleteFillOpacity), shape, m_actions);
    m_delete->setStyleColors(QuaymarkSystemColors::label(), DrawerFilledButton::systemRed());
    m_delete->button()->setFont(QuaymarkFont::system(detailSize));
    m_delete->setSymbol(QStringLiteral("trash"), kButtonSymbolSize);
    m_delete->button()->setAccessibleName(trashDeleteText());
    m_delete->setFixedSize(kDeleteButtonWidth, kButtonHeight);
    quaymarkTip(m_delete->button(), [] { return trashDeleteText(); });
    connect(m_delete->button(), &QAbstractButton::clicked, this, [this] { Q_EMIT deleteAsked(m_item.id()); });

    m_actionLayout->addWidget(m_putBack, 0, Qt::AlignVCenter);
    m_actionLayout->addWidget(m_delete, 0, Qt::AlignVCenter);
    m_actionLayout->addStretch(1);
    content->addWidget(m_actions);
}

void TrashDrawerPreviewPane::rebuildInfo()
{
    while (QLayoutItem* old = m_infoLayout->takeAt(0)) {
        if (QWidget* widget = old->widget())
            widget->deleteLater();
        delete old;
    }
    m_infoRows.clear();
    const QFont headingFont = QuaymarkFont::system(titleFontSize(m_panelFontSize), QFont::DemiBold);
    m_infoLayout->addWidget(new DrawerSectionTitle(
        QuaymarkL10n::string(QStringLiteral("finder.metadata.basicInfo"), QStringLiteral("Basic Information")), headingFont, m_info));

    const QFont rowFont = QuaymarkFont::system(detailFontSize(m_panelFontSize));
    for (const InfoLine& line : infoLines(m_item)) {
        auto* row = new QWidget(m_info);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kInfoSpacing);
        auto* label = new QLabel(line.label, row);
        label->setTextFormat(Qt::PlainText);
        label->setFont(rowFont);
        label->setFixedWidth(kInfoLabelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QuaymarkThemeBinding::setColor(label, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
        auto* value = new FinderDrawerPreviewValueLabel(line.value, kInfoValueLineLimit, row);
        value->setFont(rowFont);
        value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        layout->addWidget(value, 1, Qt::AlignVCenter);
        m_infoLayout->addWidget(row);
        m_infoRows.append({label, value});
    }
}

void TrashDrawerPreviewPane::setItem(const TrashItem& item)
{
    if (item == m_item)
        return;
    const bool otherItem = item.url != m_item.url;
    m_item = item;
    m_thumbnail->setUrl(item.url);
    delete m_title;
    buildTitle();
    rebuildInfo();
    // A confirmation belongs to the item it was asked for.
    if (otherItem)
        setConfirming(false);
}

void TrashDrawerPreviewPane::setBusy(bool busy)
{
    m_busy = busy;
    m_actions->setEnabled(!busy);
}

void TrashDrawerPreviewPane::setConfirming(bool confirming)
{
    if (confirming == isConfirming())
        return;
    if (confirming) {
        m_confirmation = new TrashInlineConfirmation(
            trashDeleteText(), kButtonHeight, m_panelFontSize, [this] { Q_EMIT deleteCancelled(); },
            [this] { Q_EMIT deleteConfirmed(m_item); }, m_actions);
        m_delete->hide();
        m_actionLayout->insertWidget(1, m_confirmation, 0, Qt::AlignVCenter);
        m_confirmation->show();
        // Where the strip does not fit beside the whole Put Back, Put Back keeps only its symbol
        // until the question is answered, so nothing runs past the pane's edge.
        const int room = m_actions->contentsRect().width();
        if (m_putBack->width() + kActionSpacing + m_confirmation->sizeHint().width() > room) {
            m_putBack->button()->setText(QString());
            m_putBack->setFixedSize(int(std::ceil(kButtonSymbolSize)) + 2 * kButtonPadding, kButtonHeight);
        }
    } else {
        // Possibly called from the strip's own press: it goes once that press has ended.
        TrashInlineConfirmation* strip = m_confirmation;
        m_confirmation = nullptr;
        m_actionLayout->removeWidget(strip);
        strip->hide();
        strip->deleteLater();
        m_delete->show();
        if (m_putBack->button()->text().isEmpty())
            sizePutBack();
    }
}

} // namespace quaymark
