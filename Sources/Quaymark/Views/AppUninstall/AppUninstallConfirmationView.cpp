#include "Views/AppUninstall/AppUninstallConfirmationView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Panel/PanelVerticalFade.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/ElidedLabel.hpp"
#include "Views/AppUninstall/AppUninstallItemRow.hpp"
#include "Views/AppUninstall/AppUninstallScrollTopFadeReporter.hpp"
#include "Views/AppUninstall/AppUninstallSelectionBox.hpp"
#include "Foundation/NativePath.hpp"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace quaymark {

namespace {

constexpr int uninstallSideMargin = 36;
constexpr int uninstallTopMargin = 30;
constexpr int uninstallBottomMargin = 20;
constexpr int uninstallStackSpacing = 14;
constexpr int uninstallHeaderIconSide = 54;

QString uninstallCss(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QLabel* uninstallText(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setFont(QuaymarkFont::system(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(uninstallCss(color)));
    return label;
}

QColor uninstallSecondary()
{
    return QuaymarkThemeColors::secondaryText().resolve();
}

// A busy indicator of the desktop's kind: a bar that moves without an end.
QProgressBar* uninstallBusyIndicator(int width)
{
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(width);
    bar->setMaximumHeight(6);
    return bar;
}

// A status view: its content centred in the whole area.
QWidget* uninstallCentredStack(const QList<QWidget*>& parts)
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addStretch(1);
    for (QWidget* part : parts)
        layout->addWidget(part, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

// A label with one of the line icons before its text, both in `color`.
QLabel* uninstallSymbolLabel(const QString& symbol, const QColor& color, double size)
{
    auto* label = uninstallText(QString(), size, QFont::Normal, color);
    label->setTextFormat(Qt::RichText);
    label->setProperty("uninstallSymbol", symbol);
    return label;
}

void setUninstallSymbolText(QLabel* label, const QString& text)
{
    const QString symbol = label->property("uninstallSymbol").toString();
    const QImage image = QuaymarkIcons::tintedImage(symbol, 16, label->palette().color(QPalette::WindowText), 2.0)
                             .value_or(QImage());
    QString icon;
    if (!image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        icon = QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"16\" height=\"16\" style=\"vertical-align: middle\"/>&nbsp;")
                   .arg(QString::fromLatin1(png.toBase64()));
    }
    label->setText(icon + text.toHtmlEscaped());
    label->setAccessibleName(text);
}

QPushButton* uninstallFooterButton(const QString& text, bool prominent)
{
    auto* button = new QPushButton(text);
    button->setFixedWidth(AppUninstallConfirmationView::footerButtonWidth);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(QuaymarkFont::system(AppUninstallTextStyle::body));
    if (prominent) {
        button->setDefault(true);
        const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 4px 2px; }"
                                             "QPushButton:disabled { background: %2; color: rgba(255,255,255,0.7); }")
                                  .arg(uninstallCss(accent), uninstallCss(QColor(accent.red(), accent.green(), accent.blue(), 110))));
    }
    return button;
}

bool uninstallPathExists(const QString& path)
{
    struct stat status {};
    return ::lstat(NativePath::toNative(path).constData(), &status) == 0;
}

} // namespace

std::shared_ptr<AppUninstallConfirmationModel> AppUninstallConfirmationView::makeModel(AppUninstallConfirmationModel::ExistsAtPath exists)
{
    return std::make_shared<AppUninstallConfirmationModel>(exists ? std::move(exists) : uninstallPathExists);
}

AppUninstallConfirmationView::AppUninstallConfirmationView(AppUninstallTarget target, QImage appIcon, std::function<void()> onFinish,
                                                           std::function<void()> onClose, Dependencies dependencies, QWidget* parent)
    : QWidget(parent),
      m_target(std::move(target)),
      m_appIcon(std::move(appIcon)),
      m_onFinish(std::move(onFinish)),
      m_onClose(std::move(onClose)),
      m_deps(std::move(dependencies)),
      m_model(makeModel(m_deps.existsAtPath))
{
    if (!m_deps.existsAtPath)
        m_deps.existsAtPath = uninstallPathExists;
    setFixedSize(contentSize);
    build();
    connect(m_model.get(), &AppUninstallConfirmationModel::changed, this, &AppUninstallConfirmationView::refresh);
    refresh();
    scan();
}

AppUninstallConfirmationView::~AppUninstallConfirmationView()
{
    // The scan ends with the window; a run that started goes on.
    m_scan.reset();
}

void AppUninstallConfirmationView::build()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(uninstallSideMargin, uninstallTopMargin, uninstallSideMargin, uninstallBottomMargin);
    stack->setSpacing(uninstallStackSpacing);
    stack->addWidget(buildHeader());
    // A package-managed application is removed by its package manager, never moved.
    m_removeCommand = uninstallText(QString(), AppUninstallTextStyle::callout, QFont::Normal, uninstallSecondary());
    m_removeCommand->setWordWrap(true);
    m_removeCommand->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_removeCommand->hide();
    stack->addWidget(m_removeCommand);
    stack->addWidget(buildContent(), 1);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    QColor line = QuaymarkThemeColors::dividerOverlay().resolve();
    line.setAlphaF(line.alphaF() * AppUninstallItemRow::dividerOpacity);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(uninstallCss(line)));
    stack->addWidget(divider);
    stack->addWidget(buildFooter());
}

QWidget* AppUninstallConfirmationView::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new QLabel;
    icon->setFixedSize(uninstallHeaderIconSide, uninstallHeaderIconSide);
    icon->setScaledContents(true);
    QPixmap picture;
    if (!m_appIcon.isNull())
        picture = QPixmap::fromImage(m_appIcon);
    else if (const std::optional<QImage> dashed = QuaymarkIcons::tintedImage(QStringLiteral("app.dashed"), 16, uninstallSecondary(), 4.0))
        picture = QPixmap::fromImage(*dashed);
    else
        picture = QuaymarkIcons::placeholder(42, Qt::transparent);
    icon->setPixmap(picture);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* name = new ElidedLabel(m_target.name);
    name->setFont(QuaymarkFont::system(AppUninstallTextStyle::title2, QFont::DemiBold));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(uninstallCss(QuaymarkThemeColors::primaryText().resolve())));
    titles->addWidget(name);
    m_headerSize = uninstallText(QString(), AppUninstallTextStyle::title3, QFont::Normal, uninstallSecondary());
    titles->addWidget(m_headerSize);
    row->addLayout(titles, 1);

    m_rescan = new QToolButton;
    m_rescan->setAutoRaise(true);
    m_rescan->setFocusPolicy(Qt::NoFocus);
    m_rescan->setIcon(QuaymarkIcons::icon(QStringLiteral("arrow.clockwise"), 16, uninstallSecondary()));
    m_rescan->setIconSize(QSize(16, 16));
    m_rescan->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    quaymarkTip(m_rescan, QuaymarkL10n::string(QStringLiteral("uninstall.rescan"), QStringLiteral("Scan Again")));
    connect(m_rescan, &QToolButton::clicked, this, [this] {
        m_model->rescan();
        scan();
    });
    row->addWidget(m_rescan, 0, Qt::AlignVCenter);
    return header;
}

QWidget* AppUninstallConfirmationView::buildContent()
{
    m_content = new QStackedWidget;

    m_scanStatus = uninstallText(QString(), AppUninstallTextStyle::caption, QFont::Normal, uninstallSecondary());
    m_scanningView = uninstallCentredStack(
        {uninstallBusyIndicator(160),
         uninstallText(QuaymarkL10n::string(QStringLiteral("uninstall.scanning.description"), QStringLiteral("Searching for Related Files")),
                       AppUninstallTextStyle::body, QFont::Normal, uninstallSecondary()),
         m_scanStatus});
    m_content->addWidget(m_scanningView);

    m_listView = new QWidget;
    auto* listStack = new QVBoxLayout(m_listView);
    listStack->setContentsMargins(0, 0, 0, 0);
    listStack->setSpacing(uninstallStackSpacing);
    auto* summary = new QHBoxLayout;
    summary->setSpacing(12);
    m_certain = uninstallSymbolLabel(QStringLiteral("checkmark.seal"), AppUninstallItemRow::riskColor(AppUninstallRisk::certain),
                                     AppUninstallTextStyle::callout);
    m_possible = uninstallSymbolLabel(QStringLiteral("questionmark.circle"), AppUninstallItemRow::riskColor(AppUninstallRisk::possible),
                                      AppUninstallTextStyle::callout);
    for (QLabel* label : {m_certain, m_possible}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == m_certain ? AppUninstallItemRow::riskColor(AppUninstallRisk::certain)
                                                                  : AppUninstallItemRow::riskColor(AppUninstallRisk::possible));
        label->setPalette(palette);
        summary->addWidget(label);
    }
    summary->addStretch(1);
    listStack->addLayout(summary);

    m_list = new QScrollArea;
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_fadeReporter = new AppUninstallScrollTopFadeReporter(
        {[model = m_model.get()] { return model->showsListTopFade(); }, [model = m_model.get()](bool shows) { model->setShowsListTopFade(shows); }},
        rows);
    m_rowsLayout->addWidget(m_fadeReporter);
    m_rowsLayout->addStretch(1);
    m_list->setWidget(rows);
    m_listFade = new EdgeFadeEffect(m_list);
    m_list->setGraphicsEffect(m_listFade);
    m_list->installEventFilter(this);
    listStack->addWidget(m_list, 1);
    m_content->addWidget(m_listView);

    m_emptyView = uninstallCentredStack(
        {uninstallText(QuaymarkL10n::string(QStringLiteral("uninstall.files.empty"), QStringLiteral("No Files Found to Remove")),
                       AppUninstallTextStyle::body, QFont::Normal, uninstallSecondary())});
    m_content->addWidget(m_emptyView);

    m_deletingDetail = uninstallText(QString(), AppUninstallTextStyle::caption, QFont::Normal, uninstallSecondary());
    m_deletingView = uninstallCentredStack(
        {uninstallBusyIndicator(220),
         uninstallText(QuaymarkL10n::string(QStringLiteral("uninstall.movingToTrash"), QStringLiteral("Moving to Trash")),
                       AppUninstallTextStyle::headline, QFont::DemiBold, QuaymarkThemeColors::primaryText().resolve()),
         m_deletingDetail});
    m_content->addWidget(m_deletingView);

    auto* check = new QLabel;
    const QColor green = AppUninstallItemRow::riskColor(AppUninstallRisk::certain);
    QPixmap mark = QuaymarkIcons::pixmap(QStringLiteral("checkmark.circle.fill"), 54, green, devicePixelRatioF());
    check->setPixmap(mark.isNull() ? QuaymarkIcons::placeholder(54, Qt::transparent) : mark);
    check->setFixedSize(54, 54);
    m_completeView = uninstallCentredStack(
        {check,
         uninstallText(QuaymarkL10n::string(QStringLiteral("uninstall.complete"), QStringLiteral("Uninstall Complete")),
                       AppUninstallTextStyle::title2, QFont::DemiBold, QuaymarkThemeColors::primaryText().resolve()),
         uninstallText(QuaymarkL10n::string(QStringLiteral("uninstall.movedToTrash"), QStringLiteral("Moved to Trash")),
                       AppUninstallTextStyle::body, QFont::Normal, uninstallSecondary())});
    m_content->addWidget(m_completeView);
    return m_content;
}

QWidget* AppUninstallConfirmationView::buildFooter()
{
    m_footer = new QStackedWidget;
    m_footer->setFixedHeight(32);

    m_listFooter = new QWidget;
    auto* list = new QHBoxLayout(m_listFooter);
    list->setContentsMargins(0, 0, 0, 0);
    m_allSelection = new AppUninstallAllSelectionButton;
    connect(m_allSelection, &QAbstractButton::clicked, this, [this] { toggleAllSelection(); });
    list->addWidget(m_allSelection);
    list->addStretch(1);
    m_cancel = uninstallFooterButton(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    list->addWidget(m_cancel);
    m_moveToTrash = uninstallFooterButton(QuaymarkL10n::string(QStringLiteral("finder.moveToTrash"), QStringLiteral("Move to Trash")), true);
    connect(m_moveToTrash, &QPushButton::clicked, this, [this] { requestUninstall(); });
    list->addWidget(m_moveToTrash);
    m_footer->addWidget(m_listFooter);

    m_deletingFooter = new QWidget;
    auto* deleting = new QHBoxLayout(m_deletingFooter);
    deleting->setContentsMargins(0, 0, 0, 0);
    deleting->setSpacing(8);
    deleting->addWidget(uninstallBusyIndicator(60));
    deleting->addWidget(uninstallText(QuaymarkL10n::string(QStringLiteral("uninstall.keepWindowOpen"),
                                                           QStringLiteral("Uninstalling. Keep this window open.")),
                                      AppUninstallTextStyle::callout, QFont::Normal, uninstallSecondary()));
    deleting->addStretch(1);
    m_footer->addWidget(m_deletingFooter);

    m_completeFooter = new QWidget;
    auto* complete = new QHBoxLayout(m_completeFooter);
    complete->setContentsMargins(0, 0, 0, 0);
    complete->addStretch(1);
    m_done = uninstallFooterButton(QuaymarkL10n::string(QStringLiteral("common.done"), QStringLiteral("Done")), true);
    connect(m_done, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    complete->addWidget(m_done);
    m_footer->addWidget(m_completeFooter);
    return m_footer;
}

QWidget* AppUninstallConfirmationView::shownFooter() const
{
    return m_footer->currentWidget();
}

QList<AppUninstallItemRow*> AppUninstallConfirmationView::rows() const
{
    QList<AppUninstallItemRow*> ordered;
    for (const AppUninstallItem& item : m_model->items())
        if (AppUninstallItemRow* row = m_rows.value(item.id))
            ordered.append(row);
    return ordered;
}

void AppUninstallConfirmationView::refresh()
{
    const AppUninstallConfirmationModel& model = *m_model;
    m_headerSize->setText(model.headerSizeText());
    m_rescan->setVisible(!model.didCompleteDeletion());
    m_rescan->setEnabled(!model.isDeleting());
    m_scanStatus->setText(model.scanStatus());
    const std::optional<QString> command = model.removeCommandText();
    m_removeCommand->setVisible(command.has_value() && !model.didCompleteDeletion());
    if (command)
        m_removeCommand->setText(QuaymarkL10n::format(QStringLiteral("uninstall.removeCommand"),
                                                      QStringLiteral("Its package manager installed it: remove it with %@"), *command));
    m_deletingDetail->setText(model.deletingCompletedCount() < 1
                                  ? QuaymarkL10n::string(QStringLiteral("uninstall.preparingFiles"), QStringLiteral("Preparing files. Please wait."))
                                  : QuaymarkL10n::format(QStringLiteral("uninstall.processed"), QStringLiteral("%d items processed. Please wait."),
                                                         model.deletingCompletedCount()));
    setUninstallSymbolText(m_certain, QuaymarkL10n::format(QStringLiteral("uninstall.certain.count"), QStringLiteral("%d confirmed"),
                                                           model.certainCount()));
    setUninstallSymbolText(m_possible, QuaymarkL10n::format(QStringLiteral("uninstall.possible.count"), QStringLiteral("%d possible"),
                                                            model.possibleCount()));
    switch (model.screen()) {
    case AppUninstallConfirmationModel::Screen::scanning:
        m_content->setCurrentWidget(m_scanningView);
        break;
    case AppUninstallConfirmationModel::Screen::list:
        m_content->setCurrentWidget(m_listView);
        break;
    case AppUninstallConfirmationModel::Screen::empty:
        m_content->setCurrentWidget(m_emptyView);
        break;
    case AppUninstallConfirmationModel::Screen::deleting:
        m_content->setCurrentWidget(m_deletingView);
        break;
    case AppUninstallConfirmationModel::Screen::complete:
        m_content->setCurrentWidget(m_completeView);
        break;
    }
    if (model.isDeleting())
        m_footer->setCurrentWidget(m_deletingFooter);
    else if (model.didCompleteDeletion())
        m_footer->setCurrentWidget(m_completeFooter);
    else
        m_footer->setCurrentWidget(m_listFooter);
    m_allSelection->setSelected(model.isAllSelected());
    m_allSelection->setEnabled(model.canToggleAll());
    m_cancel->setEnabled(!model.isDeleting());
    m_moveToTrash->setEnabled(model.canMoveToTrash());
    refreshRows();
    applyListFade();
}

void AppUninstallConfirmationView::refreshRows()
{
    const QList<AppUninstallItem>& items = m_model->items();
    QHash<QString, AppUninstallItemRow*> kept;
    for (int i = 0; i < items.size(); ++i) {
        const AppUninstallItem& item = items.at(i);
        AppUninstallItemRow::Fields fields;
        fields.item = item;
        fields.failureMessage = m_model->failureMessage(item.id);
        fields.isSelected = m_model->selectedIDs().contains(item.id);
        fields.isDeleting = m_model->isDeleting();
        fields.showsDivider = i + 1 < items.size();
        const QString id = item.id;
        fields.onToggle = [this, id] { toggleSelection(id); };
        fields.onReveal = [this, item] { reveal(item); };
        fields.byteText = &AppUninstallConfirmationModel::byteText;
        AppUninstallItemRow* row = m_rows.take(id);
        if (row)
            row->setFields(std::move(fields));
        else
            row = new AppUninstallItemRow(std::move(fields));
        // In list order, after the reporter.
        m_rowsLayout->insertWidget(i + 1, row);
        kept.insert(id, row);
    }
    for (AppUninstallItemRow* gone : std::as_const(m_rows))
        delete gone;
    m_rows = std::move(kept);
}

bool AppUninstallConfirmationView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        applyListFade();
    return QWidget::eventFilter(watched, event);
}

void AppUninstallConfirmationView::applyListFade()
{
    PanelVerticalFade::apply(m_listFade, m_list->height(), m_model->showsListTopFade() ? listFadeHeight : 0, listFadeHeight);
}

void AppUninstallConfirmationView::scan()
{
    const quint64 generation = ++m_scanGeneration;
    m_scan.reset();
    if (!m_deps.flow.scanUpdates) {
        m_model->applyScanUpdate({{}, QuaymarkL10n::string(QStringLiteral("uninstall.scan.complete"), QStringLiteral("Scan Complete")), true});
        return;
    }
    const QPointer<AppUninstallConfirmationView> self(this);
    m_scan = m_deps.flow.scanUpdates(m_target, [self, generation](const AppUninstallScanUpdate& update) {
        // Nothing of an older scan is applied after a restart.
        if (self && self->m_scanGeneration == generation)
            self->m_model->applyScanUpdate(update);
    });
}

QUrl AppUninstallConfirmationView::existingRevealURL(const AppUninstallItem& item) const
{
    if (m_deps.existsAtPath(item.path))
        return item.url;
    if (!m_deps.trashFilesFolder.isEmpty()) {
        const QString trashed = QDir(m_deps.trashFilesFolder).filePath(QFileInfo(item.path).fileName());
        if (m_deps.existsAtPath(trashed))
            return QUrl::fromLocalFile(trashed);
    }
    return item.url;
}

void AppUninstallConfirmationView::reveal(const AppUninstallItem& item)
{
    const QUrl url = existingRevealURL(item);
    if (m_deps.lowerWindow)
        m_deps.lowerWindow();
    if (m_deps.reveal)
        m_deps.reveal(url);
}

void AppUninstallConfirmationView::requestUninstall()
{
    QList<AppUninstallItem> items = m_model->selectedItems();
    if (items.isEmpty())
        return;
    auto context = PermissionActionContext::make();
    if (!m_deps.permissionFlow) {
        startRun(std::move(items), std::move(context));
        return;
    }
    PermissionActionRequest request = permissionRequest(context);
    // Valid while the window is open and something chosen is still there: a retry after the
    // application's own entry went to the Trash still runs for its leftovers.
    const QPointer<AppUninstallConfirmationView> self(this);
    request.isStillValid = [self, items, exists = m_deps.existsAtPath] {
        return self && std::any_of(items.begin(), items.end(), [&](const AppUninstallItem& item) { return exists(item.path); });
    };
    request.action = [self, items, context] {
        if (self)
            self->startRun(items, context);
    };
    m_deps.permissionFlow->setPendingRequest(std::move(request));
    m_deps.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

PermissionActionRequest AppUninstallConfirmationView::permissionRequest(const std::shared_ptr<PermissionActionContext>& context) const
{
    PermissionActionRequest request;
    request.context = context;
    request.featureName = QuaymarkL10n::string(QStringLiteral("permission.feature.uninstallApp"), QStringLiteral("Uninstall App"));
    request.permissions = m_deps.permissionsFor ? m_deps.permissionsFor(m_model->selectedItems()) : m_deps.permissions;
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    return request;
}

bool AppUninstallConfirmationView::presentPermissionGuidance(const std::shared_ptr<PermissionActionContext>& context)
{
    if (!m_deps.permissionFlow)
        return false;
    m_deps.permissionFlow->setPendingRequest(permissionRequest(context));
    m_deps.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
    return true;
}

void AppUninstallConfirmationView::startRun(QList<AppUninstallItem> items, std::shared_ptr<PermissionActionContext> context)
{
    if (!m_deps.flow.moveItemsToTrash)
        return;
    m_model->beginRun();
    // The run is not tied to the window: it holds the model and the completion, not the view.
    const QPointer<AppUninstallConfirmationView> self(this);
    AppUninstallWindowFlow::PermissionRequest requestPermission = [self, context](AppUninstallPermissionRequirement) {
        return self ? self->presentPermissionGuidance(context) : false;
    };
    const std::weak_ptr<AppUninstallConfirmationModel> weak = m_model;
    AppUninstallWindowFlow::ItemFinished onItemFinished = [weak](const AppUninstallItem& item, const std::optional<AppUninstallFailure>& failure) {
        if (const auto model = weak.lock())
            model->itemFinished(item, failure);
    };
    [](std::shared_ptr<AppUninstallConfirmationModel> model, AppUninstallWindowFlow flow, QList<AppUninstallItem> items,
       AppUninstallWindowFlow::PermissionRequest requestPermission, AppUninstallWindowFlow::ItemFinished onItemFinished,
       std::function<void()> onFinish, std::function<void()> refreshTrash, AppUninstallTarget target) -> QCoro::Task<> {
        // Named first: a temporary in the awaited expression would outlive the suspension.
        QCoro::Task<AppUninstallRunResult> running =
            flow.moveItemsToTrash(std::move(items), std::move(requestPermission), std::move(onItemFinished));
        const AppUninstallRunResult result = co_await std::move(running);
        if (result) {
            if (refreshTrash)
                refreshTrash();
            if (result->isEmpty()) {
                if (onFinish)
                    onFinish();
                model->endRun(*result);
            } else {
                model->endRun(*result);
                if (onFinish)
                    onFinish();
            }
            co_return;
        }
        if (result.error().kind != AppUninstallRunStop::Kind::error) {
            model->stopRun();
            co_return;
        }
        AppUninstallFailure failure;
        failure.id = target.id;
        failure.path = target.appURL.toLocalFile();
        failure.message = QuaymarkL10n::format(QStringLiteral("uninstall.move.failure.detail"), QStringLiteral("Couldn't move to Trash: %@"),
                                               result.error().message);
        model->failRun(failure);
    }(m_model, m_deps.flow, std::move(items), std::move(requestPermission), std::move(onItemFinished), m_onFinish,
      m_deps.refreshTrashInfoSoon, m_target);
}

} // namespace quaymark
