#include "Views/Trash/TrashDrawerView.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Support/Shortcuts/DrawerIconResource.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Formatting.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Support/Panel/DrawerHoverButton.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Trash/EmptyTrashIconProvider.hpp"
#include "Support/Trash/TrashIconProvider.hpp"
#include "Support/Widgets/SkeletonViews.hpp"
#include "Views/Panel/QuickToolPermissionView.hpp"
#include "Views/Trash/TrashDrawerFileList.hpp"
#include "Views/Trash/TrashDrawerFileRow.hpp"
#include "Views/Trash/TrashDrawerPreviewPane.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace {

QFont trashDrawerFont(double pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

void trashDrawerSetColor(QWidget* widget, const QuaymarkThemeColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color.resolve());
    widget->setPalette(palette);
}

// The Trash image fitted into 22 points inside a 26-point frame, rounded at 4.84.
QPixmap trashDrawerIcon(bool full)
{
    const QIcon& icon = full ? TrashIconProvider::fullTrashIcon() : TrashIconProvider::emptyTrashIcon();
    QPixmap frame(26, 26);
    frame.fill(Qt::transparent);
    if (icon.isNull())
        return frame;
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(2, 2, 22, 22), 4.84, 4.84);
    painter.setClipPath(clip);
    icon.paint(&painter, QRect(2, 2, 22, 22));
    return frame;
}

// The primary colour at 8 %, one point across.
class TrashDrawerHairline final : public QWidget {
public:
    TrashDrawerHairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor color = QuaymarkSystemColors::label().resolve();
        color.setAlphaF(0.08);
        painter.fillRect(rect(), color);
    }
};

} // namespace

TrashDrawerView::TrashDrawerView(TrashDrawerModel& model, AppState& state, Scheduler& scheduler, Actions actions, QWidget* parent)
    : QWidget(parent), m_model(model), m_state(state), m_scheduler(scheduler), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("trashDrawerView"));
    setFocusPolicy(Qt::StrongFocus);
    m_panelFontSize.setOwner(this);
    if (!m_actions.isMouseButtonDown)
        m_actions.isMouseButtonDown = [] { return QGuiApplication::mouseButtons() != Qt::NoButton; };
    buildFaces();
    connect(&m_model, &TrashDrawerModel::changed, this, [this] { present(); });
    present();
}

TrashDrawerView::~TrashDrawerView() = default;

void TrashDrawerView::buildFaces()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto* holder = new QWidget(this);
    m_faces = new QStackedLayout(holder);
    m_card = buildCard();
    m_browser = buildBrowser();
    m_faces->addWidget(m_card);
    m_faces->addWidget(m_browser);
    outer->addWidget(holder);
}

QWidget* TrashDrawerView::buildCard()
{
    auto* card = new QWidget;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    return card;
}

QWidget* TrashDrawerView::buildBrowser()
{
    auto* browser = new QWidget;
    auto* layout = new QVBoxLayout(browser);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new TrashDrawerHairline(Qt::Horizontal, browser));
    layout->addWidget(buildContent(), 1);
    return browser;
}

QWidget* TrashDrawerView::buildHeader()
{
    auto* header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 12, 0);
    row->setSpacing(8);
    const double fontSize = m_panelFontSize.value();

    m_icon = new QLabel(header);
    m_icon->setFixedSize(26, 26);
    m_title = new QLabel(QuaymarkL10n::string(QStringLiteral("trash.shortcut.title"), QStringLiteral("Quick Trash")), header);
    m_title->setFont(trashDrawerFont(titleFontSize(fontSize), QFont::DemiBold));
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_summary = new QLabel(header);
    QFont summaryFont = trashDrawerFont(secondaryFontSize(fontSize));
    m_summary->setFont(summaryFont);
    trashDrawerSetColor(m_summary, QuaymarkThemeColors::secondaryText());

    m_reveal = new DrawerHoverButton(
        DrawerHoverButtonStyle{.shape = {}, .color = QuaymarkThemeColors::secondaryText().resolve(),
                               .hoverColor = QuaymarkThemeColors::controlAccent().resolve()},
        header);
    m_reveal->setSymbol(QStringLiteral("arrow.up.forward.square"), secondaryFontSize(fontSize));
    m_reveal->setFixedSize(22, 22);
    m_reveal->setFocusPolicy(Qt::NoFocus);
    m_reveal->setAccessibleName(QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")));
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { m_state.openTrash(); });

    m_right = new QStackedWidget(header);
    m_progressBar = new QProgressBar;
    m_progressBar->setRange(0, 0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedSize(30, 6);
    m_progress = new QWidget;
    m_progress->setFixedSize(30, 30);
    auto* progressLayout = new QVBoxLayout(m_progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->addWidget(m_progressBar, 0, Qt::AlignCenter);
    m_confirmation = new TrashInlineConfirmation(
        QuaymarkL10n::string(QStringLiteral("trash.drawer.empty.confirm"), QStringLiteral("Empty?")), 26, 12,
        [this] { m_model.setConfirmation(std::nullopt); }, [this] { m_model.emptyTrash(); });
    m_empty = new DrawerHoverButton(DrawerHoverButtonStyle{.shape = {}, .color = QuaymarkSystemColors::label().resolve(),
                                                           .hoverColor = QColor(0xff, 0x3b, 0x30)});
    m_empty->setFixedSize(30, 30);
    m_empty->setFocusPolicy(Qt::NoFocus);
    m_empty->setAccessibleName(QuaymarkL10n::string(QStringLiteral("trash.empty.help"), QStringLiteral("Empty Trash")));
    if (const std::optional<QImage>& image = EmptyTrashIconProvider::image()) {
        // The template image, tinted in the label's colour, fitted into 15 points.
        auto* label = new QLabel(m_empty);
        QImage tinted = image->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), QuaymarkSystemColors::label().resolve());
        painter.end();
        label->setPixmap(QPixmap::fromImage(tinted).scaled(15, 15, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setGeometry(7, 7, 15, 15);
    } else {
        m_empty->setSymbol(QStringLiteral("paintbrush"), 14);
    }
    connect(m_empty, &QAbstractButton::clicked, this, [this] { m_model.setConfirmation(TrashDrawerModel::Confirmation::all()); });
    m_right->addWidget(m_progress);
    m_right->addWidget(m_confirmation);
    m_right->addWidget(m_empty);
    m_right->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addWidget(m_summary);
    row->addWidget(m_reveal);
    row->addStretch();
    row->addWidget(m_right);
    return header;
}

QWidget* TrashDrawerView::buildContent()
{
    m_content = new QStackedWidget;
    const double fontSize = m_panelFontSize.value();

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(16, 0, 16, 0);
    m_skeleton = new SkeletonRows(5, 18, 30, 8, loading);
    loadingLayout->addWidget(m_skeleton, 0, Qt::AlignTop);
    loadingLayout->addStretch();

    m_failed = new QWidget;
    auto* failedLayout = new QVBoxLayout(m_failed);
    failedLayout->setSpacing(12);
    failedLayout->addStretch();
    auto* failedText =
        new QLabel(QuaymarkL10n::string(QStringLiteral("trash.list.error"), QStringLiteral("Couldn’t Load Trash")), m_failed);
    failedText->setFont(trashDrawerFont(13));
    trashDrawerSetColor(failedText, QuaymarkThemeColors::secondaryText());
    auto* retry = new DrawerHoverButton(DrawerHoverButtonStyle{}, m_failed);
    retry->setSymbol(QStringLiteral("arrow.clockwise"), 16);
    retry->setFixedSize(28, 28);
    retry->setFocusPolicy(Qt::NoFocus);
    retry->setAccessibleName(QuaymarkL10n::string(QStringLiteral("trash.list.refresh"), QStringLiteral("Refresh")));
    connect(retry, &QAbstractButton::clicked, this, [this] { m_model.refresh(); });
    failedLayout->addWidget(failedText, 0, Qt::AlignHCenter);
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch();

    m_cleared = new QWidget;
    auto* clearedLayout = new QVBoxLayout(m_cleared);
    clearedLayout->setSpacing(14);
    clearedLayout->addStretch();
    auto* check = new QLabel(m_cleared);
    QColor green(0x34, 0xc7, 0x59);
    green.setAlphaF(0.75);
    check->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("checkmark.circle"), 44, green, devicePixelRatioF()));
    check->setFixedSize(64, 64);
    check->setAlignment(Qt::AlignCenter);
    m_clearedText = new QLabel(QuaymarkL10n::string(QStringLiteral("trash.cleared"), QStringLiteral("Cleared")), m_cleared);
    m_clearedText->setFont(trashDrawerFont(clearedFontSize(fontSize), QFont::Medium));
    m_cleared->setAccessibleName(m_clearedText->text());
    clearedLayout->addWidget(check, 0, Qt::AlignHCenter);
    clearedLayout->addWidget(m_clearedText, 0, Qt::AlignHCenter);
    clearedLayout->addStretch();

    m_listArea = new QWidget;
    auto* listRow = new QHBoxLayout(m_listArea);
    listRow->setContentsMargins(0, 0, 0, 0);
    listRow->setSpacing(0);
    m_scroll = new QScrollArea(m_listArea);
    m_scroll->setFixedWidth(kListWidth);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_list = new TrashDrawerFileList(*m_scroll);
    m_scroll->setWidget(m_list);
    connect(m_list, &TrashDrawerFileList::hoveredIDChanged, this, [this](const std::optional<QString>& id) { hovered(id); });
    auto* divider = new TrashDrawerHairline(Qt::Vertical, m_listArea);
    m_pane = new TrashDrawerPreviewPane(TrashItem{}, fontSize, m_listArea);
    connect(m_pane, &TrashDrawerPreviewPane::restoreRequested, this, [this](const TrashItem& item) { m_model.restore(item); });
    connect(m_pane, &TrashDrawerPreviewPane::deleteAsked, this,
            [this](const QString& id) { m_model.setConfirmation(TrashDrawerModel::Confirmation::item(id)); });
    connect(m_pane, &TrashDrawerPreviewPane::deleteCancelled, this, [this] { m_model.setConfirmation(std::nullopt); });
    connect(m_pane, &TrashDrawerPreviewPane::deleteConfirmed, this, [this](const TrashItem& item) { m_model.deleteItem(item); });
    listRow->addWidget(m_scroll);
    listRow->addWidget(divider);
    listRow->addWidget(m_pane, 1);

    // The narrow layouts do not take the list's width: a hidden page sets no minimum.
    m_listArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_content->addWidget(loading);
    m_content->addWidget(m_failed);
    m_content->addWidget(m_cleared);
    m_content->addWidget(m_listArea);
    return m_content;
}

TrashDrawerView::Face TrashDrawerView::face() const
{
    if (m_model.showsFinderPermission())
        return Face::finderPermission;
    if (m_model.loadState() == TrashDrawerLoadState::unavailable)
        return Face::trashPermission;
    return Face::browser;
}

TrashDrawerView::Content TrashDrawerView::content() const
{
    switch (m_model.loadState()) {
    case TrashDrawerLoadState::loading:
    case TrashDrawerLoadState::unavailable:
        return Content::loading;
    case TrashDrawerLoadState::failed:
        return Content::failed;
    case TrashDrawerLoadState::ready:
        return m_model.items().isEmpty() ? Content::cleared : Content::list;
    }
    return Content::loading;
}

bool TrashDrawerView::trashHasItems() const
{
    if (m_model.loadState() == TrashDrawerLoadState::ready)
        return !m_model.items().isEmpty();
    return m_state.trashInfo().itemCount > 0;
}

std::optional<TrashItem> TrashDrawerView::previewedItem() const
{
    const QList<TrashItem>& items = m_model.items();
    if (m_previewedItemID) {
        for (const TrashItem& item : items) {
            if (item.id() == *m_previewedItemID)
                return item;
        }
    }
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

QWidget* TrashDrawerView::rightControl() const
{
    return m_right->currentWidget();
}

std::optional<QString> TrashDrawerView::retargetedPreview(const std::optional<QString>& previewed,
                                                          const QList<TrashItem>& previous, const QList<TrashItem>& current)
{
    if (!previewed)
        return previewed;
    auto hasID = [&](const TrashItem& item) { return item.id() == *previewed; };
    if (std::any_of(current.begin(), current.end(), hasID))
        return previewed;
    const auto found = std::find_if(previous.begin(), previous.end(), hasID);
    if (found == previous.end() || current.isEmpty())
        return previewed;
    const qsizetype position = std::min<qsizetype>(found - previous.begin(), current.size() - 1);
    return current[position].id();
}

void TrashDrawerView::present()
{
    const Face shown = face();
    if (shown == Face::browser) {
        m_faces->setCurrentWidget(m_browser);
        renderHeader();
        renderList();
    } else {
        m_faces->setCurrentWidget(m_card);
        renderCard();
        renderList();
    }
}

void TrashDrawerView::renderCard()
{
    // The card keeps no state: it is made anew whenever what it shows changes.
    const bool finder = m_model.showsFinderPermission();
    const std::optional<QUrl>& url = m_model.finderPermissionLinkURL();
    const bool full = trashHasItems();
    const QString key = finder ? QStringLiteral("finder:") + (url ? url->toString() : QString()) : QStringLiteral("trash:%1").arg(full);
    if (m_cardView && key == m_cardKey)
        return;
    m_cardKey = key;
    delete m_cardView;
    const double fontSize = m_panelFontSize.value();
    auto* icon = new QLabel;
    icon->setFixedSize(26, 26);
    QString title;
    QString message;
    std::optional<QImage> largeIcon;
    std::function<void()> action;
    if (finder) {
        const QFileInfo info(url ? url->toLocalFile() : QString());
        title = url ? info.fileName()
                    : QuaymarkL10n::string(QStringLiteral("shortcut.drawer.finder"), QStringLiteral("Dizad Ezozer"));
        message = url && !info.isDir() ? QuaymarkL10n::string(QStringLiteral("permission.filePreview.description"),
                                                              QStringLiteral("Preview files, view details, and organize quickly"))
                                       : QuaymarkL10n::string(QStringLiteral("settings.shortcuts.finder.description"),
                                                              QStringLiteral("Find files faster with better context menus and file actions"));
        icon->setPixmap(QuaymarkIcons::pixmap(url && !info.isDir() ? QStringLiteral("doc") : QStringLiteral("folder"), 22,
                                              QuaymarkSystemColors::label().resolve(), devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        if (const std::optional<QString> path =
                drawerIconResourcePath(drawerShortcutIconResourceName(DrawerShortcutKind::finder), ResourceLocator::resourceDirectory()))
            if (const QIcon picture(*path); !picture.isNull())
                largeIcon = picture.pixmap(QuickToolPermissionView::kLargeIconSide, QuickToolPermissionView::kLargeIconSide).toImage();
        action = [this] {
            if (m_actions.showFinderDrawer)
                m_actions.showFinderDrawer(m_model.finderPermissionLinkURL());
        };
    } else {
        title = QuaymarkL10n::string(QStringLiteral("trash.shortcut.title"), QStringLiteral("Quick Trash"));
        message = QuaymarkL10n::string(QStringLiteral("settings.shortcuts.trash.description"),
                                       QStringLiteral("Preview deleted files, put them back, or empty the Trash"));
        icon->setPixmap(trashDrawerIcon(full));
        const QIcon& trashIcon = full ? TrashIconProvider::fullTrashIcon() : TrashIconProvider::emptyTrashIcon();
        if (!trashIcon.isNull())
            largeIcon = trashIcon.pixmap(QuickToolPermissionView::kLargeIconSide, QuickToolPermissionView::kLargeIconSide).toImage();
        action = [this] { m_state.requestTrashDetailsPermission(); };
    }
    m_cardView = new QuickToolPermissionView(title, message, largeIcon, fontSize, icon, std::move(action), m_card);
    m_card->layout()->addWidget(m_cardView);
}

QuickToolPermissionView* TrashDrawerView::permissionCard() const
{
    return m_cardView;
}

void TrashDrawerView::renderHeader()
{
    m_icon->setPixmap(trashDrawerIcon(trashHasItems()));
    const std::optional<QString> summary = m_model.summaryText();
    // While emptying goes on, the header counts what it removed so far.
    const std::optional<TrashEmptyProgress>& emptying = m_model.isBusy() ? m_model.emptyProgress() : std::nullopt;
    const bool countsEmptying = emptying && emptying->total > 0;
    // While Put Back copies an item to another file system, the bytes it copied so far.
    const std::optional<TrashDrawerModel::CopyProgress> copying = m_model.isBusy() ? m_model.restoreProgress() : std::nullopt;
    const bool countsCopying = !countsEmptying && copying && copying->total > 0;
    const bool showsSummary = countsEmptying || countsCopying
                              || (m_model.loadState() == TrashDrawerLoadState::ready && !m_model.items().isEmpty() && summary);
    if (countsEmptying)
        m_summary->setText(QuaymarkL10n::format(QStringLiteral("trash.drawer.emptying.progress"), QStringLiteral("%d of %d removed"),
                                                emptying->removed, emptying->total));
    else if (countsCopying)
        m_summary->setText(QuaymarkL10n::format(QStringLiteral("trash.drawer.restoring.progress"), QStringLiteral("%@ of %@ copied"),
                                                Formatting::byteCount(copying->copied), Formatting::byteCount(copying->total)));
    else
        m_summary->setText(showsSummary ? *summary : QString());
    m_summary->setVisible(showsSummary);
    // The bar fills as items go or bytes are copied; without a count it only shows that something runs.
    const int steps = countsEmptying ? int(std::min<qint64>(emptying->total, 1'000'000)) : countsCopying ? 1000 : 0;
    m_progressBar->setRange(0, steps);
    if (countsEmptying)
        m_progressBar->setValue(int(std::min<qint64>(emptying->removed, emptying->total) * steps / emptying->total));
    else if (countsCopying)
        m_progressBar->setValue(int(std::min(copying->copied, copying->total) * steps / copying->total));
    if (m_model.isBusy())
        m_right->setCurrentWidget(m_progress);
    else if (m_model.confirmation() == TrashDrawerModel::Confirmation::all())
        m_right->setCurrentWidget(m_confirmation);
    else
        m_right->setCurrentWidget(m_empty);
    m_right->setFixedSize(m_right->currentWidget()->sizeHint().expandedTo(QSize(30, 30)));
    m_empty->setEnabled(m_model.loadState() == TrashDrawerLoadState::ready && !m_model.items().isEmpty());
    switch (content()) {
    case Content::loading:
        m_content->setCurrentIndex(0);
        break;
    case Content::failed:
        m_content->setCurrentWidget(m_failed);
        break;
    case Content::cleared:
        m_content->setCurrentWidget(m_cleared);
        break;
    case Content::list:
        m_content->setCurrentWidget(m_listArea);
        break;
    }
}

void TrashDrawerView::renderList()
{
    const QList<TrashItem>& items = m_model.items();
    if (items != m_shownItems) {
        m_previewedItemID = retargetedPreview(m_previewedItemID, m_shownItems, items);
        m_shownItems = items;
        m_list->setItems(items);
    }
    const std::optional<TrashItem> previewed = previewedItem();
    m_list->setHighlightedIDs(m_hoveredItemID, previewed ? std::optional(previewed->id()) : std::nullopt);
    m_pane->setVisible(previewed.has_value());
    if (previewed) {
        if (!(m_pane->item() == *previewed))
            m_pane->setItem(*previewed);
        m_pane->setBusy(m_model.isBusy());
        const std::optional<TrashDrawerModel::Confirmation>& confirmation = m_model.confirmation();
        m_pane->setConfirming(confirmation && confirmation->isItem(previewed->id()));
    }
}

void TrashDrawerView::hovered(const std::optional<QString>& id)
{
    if (id == m_hoveredItemID)
        return;
    m_hoveredItemID = id;
    schedulePreview(id);
    renderList();
}

void TrashDrawerView::schedulePreview(const std::optional<QString>& id)
{
    m_hoverPreviewTask.cancel();
    if (!id)
        return;
    if (const std::optional<TrashItem> previewed = previewedItem(); previewed && previewed->id() == *id)
        return;
    m_hoverPreviewTask = ScheduledTask(&m_scheduler, m_scheduler.after(kHoverPreviewDelay, this, [this, id] {
        if (m_hoveredItemID != id || m_model.confirmation() || m_actions.isMouseButtonDown())
            return;
        m_previewedItemID = id;
        renderList();
    }));
}

void TrashDrawerView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_model.confirmation())
        m_model.setConfirmation(std::nullopt);
    else if (m_actions.close)
        m_actions.close();
    event->accept();
}

void TrashDrawerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

} // namespace quaymark
