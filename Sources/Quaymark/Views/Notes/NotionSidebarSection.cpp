#include "Views/Notes/NotionSidebarSection.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/Notes/NotionSidebarStore.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Notes/NotionSidebarNoteRow.hpp"
#include "Views/Permissions/PermissionPreviewGuideLabel.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// Texts that name the application have an Obsidian wording; the others read the same for both.
QString notesText(bool obsidian, const QString& notion, const QString& obsidianText)
{
    return obsidian ? obsidianText : notion;
}

QString notesListTitle(bool obsidian)
{
    return notesText(obsidian, QuaymarkL10n::text(QStringLiteral("notion.list"), QStringLiteral("Notion Notes")),
                     QuaymarkL10n::text(QStringLiteral("obsidian.list"), QStringLiteral("Obsidian Notes")));
}

QString notesUnavailableText(bool obsidian)
{
    return notesText(obsidian,
                     QuaymarkL10n::text(QStringLiteral("notion.unavailable"), QStringLiteral("Notion is unavailable. Try again.")),
                     QuaymarkL10n::text(QStringLiteral("obsidian.unavailable"), QStringLiteral("Obsidian is unavailable. Try again.")));
}

QString notesPermissionText(bool obsidian)
{
    return notesText(obsidian,
                     QuaymarkL10n::text(QStringLiteral("notion.permission"),
                                        QStringLiteral("Notion cache access is blocked. Click Refresh to review permissions.")),
                     QuaymarkL10n::text(QStringLiteral("obsidian.permission"),
                                        QStringLiteral("Obsidian vault access is blocked. Click Refresh to review permissions.")));
}

QString notesStaleText()
{
    return QuaymarkL10n::text(QStringLiteral("notion.stale"), QStringLiteral("The note has changed. Refresh and retry."));
}

QColor notesSecondaryText()
{
    return QuaymarkThemeColors::panelSecondaryText().resolve();
}

double notesSmallFontSize(double fontSize)
{
    return std::max(fontSize - 1, 9.0);
}

bool notesPanelShown()
{
    const NotionSidebarSection::Environment& env = NotionSidebarSection::environment();
    if (env.isPanelShown)
        return env.isPanelShown();
    const PanelController* panel = PanelController::shared();
    return panel && !panel->displayReasons().isEmpty() && panel->isShown();
}

// A full-disk-access request for the notes list whose action is `action`.
void requestNotesAccess(bool obsidian, PermissionResumePolicy policy, std::function<void()> action)
{
    PermissionFlowCoordinator* flow = NotionSidebarSection::environment().permissionFlow;
    if (!flow)
        return;
    PermissionActionRequest request;
    request.featureName = notesListTitle(obsidian);
    request.permissions = {QuaymarkPermission::fullDiskAccess()};
    request.resumePolicy = policy;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    request.action = std::move(action);
    flow->setPendingRequest(std::move(request));
    flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
}

// The plain "Show More" button: its text indented, the whole width clickable.
class NotesMoreButton final : public QAbstractButton {
public:
    NotesMoreButton(const QString& text, double fontSize, double indent, double minHeight, QWidget* parent)
        : QAbstractButton(parent)
        , m_fontSize(notesSmallFontSize(fontSize))
        , m_indent(indent)
        , m_minHeight(minHeight)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("notesShowMore"));
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(QuaymarkFont::system(m_fontSize));
        return QSize(int(m_indent + metrics.horizontalAdvance(text())) + 1, int(std::max(m_minHeight, metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(QuaymarkFont::system(m_fontSize));
        painter.setPen(notesSecondaryText());
        painter.drawText(QRectF(rect()).adjusted(m_indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    double m_fontSize;
    double m_indent;
    double m_minHeight;
};

// The guide button: its label fills it; disabled while loading.
class NotesGuideButton final : public QAbstractButton {
public:
    NotesGuideButton(PermissionPreviewGuideLabel* label, double minHeight, QWidget* parent)
        : QAbstractButton(parent)
        , m_minHeight(minHeight)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("notesGuide"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return QSize(QAbstractButton::sizeHint().width(), int(std::ceil(m_minHeight))); }
    QSize minimumSizeHint() const override { return QSize(0, int(std::ceil(m_minHeight))); }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    double m_minHeight;
};

} // namespace

// ---- Group header -------------------------------------------------------------------------------

NotionSidebarGroupHeader::NotionSidebarGroupHeader(QString title, bool collapsed, double fontSize,
                                                   RunningChildListDensity density, QWidget* parent)
    : QAbstractButton(parent)
    , m_collapsed(collapsed)
    , m_fontSize(notesSmallFontSize(fontSize))
    , m_density(density)
{
    setText(title);
    setObjectName(QStringLiteral("notesGroupHeader"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QSize NotionSidebarGroupHeader::sizeHint() const
{
    const QFontMetricsF metrics(QuaymarkFont::system(m_fontSize, QFont::Medium));
    const double height = std::max(NotionSidebarMetrics::rowMinHeight(m_density), metrics.height());
    return QSize(int(metrics.horizontalAdvance(text()) + 4 + 9) + 1, int(std::ceil(height)));
}

void NotionSidebarGroupHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont font = QuaymarkFont::system(m_fontSize, QFont::Medium);
    painter.setFont(font);
    painter.setPen(notesSecondaryText());
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QString chevron = m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
    if (auto image = QuaymarkIcons::tintedImage(chevron, 9, notesSecondaryText(), devicePixelRatioF()))
        painter.drawImage(QRectF(textWidth + 4, (height() - 9) / 2.0, 9, 9), *image);
}

// ---- Section -------------------------------------------------------------------------------------

NotionSidebarSection::Environment& NotionSidebarSection::environment()
{
    static Environment environment;
    return environment;
}

NotionSidebarSection::NotionSidebarSection(std::shared_ptr<NotionSidebarStore> store, Inputs inputs, Hooks hooks,
                                           QWidget* parent)
    : QWidget(parent)
    , m_store(std::move(store))
    , m_inputs(std::move(inputs))
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("notesSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(int(NotionSidebarMetrics::itemSpacing(m_inputs.density)));

    NotificationCenter& center = environment().notifications ? *environment().notifications : NotificationCenter::shared();
    center.observe(PanelController::didShowNotification, this, [this](const auto&) {
        m_panelVisible = true;
        syncActivity();
        rebuild(); // rows load their icons while the panel shows
    });
    center.observe(PanelController::didHideNotification, this, [this](const auto&) {
        m_panelVisible = false;
        syncActivity();
    });
    if (m_store) {
        connect(m_store.get(), &NotionSidebarStore::snapshotChanged, this, [this] {
            const std::optional<NotionSidebarSource> source =
                m_store->snapshot() ? std::optional(m_store->snapshot()->source) : std::nullopt;
            if (source && source != m_shownSource) {
                const bool first = !m_shownSource;
                m_shownSource = source;
                if (!first)
                    syncActivity();
            }
            rebuild();
        });
        for (auto signal : {&NotionSidebarStore::readResultChanged, &NotionSidebarStore::openResultChanged,
                            &NotionSidebarStore::expandedPagesChanged})
            connect(m_store.get(), signal, this, &NotionSidebarSection::rebuild);
        if (m_store->snapshot())
            m_shownSource = m_store->snapshot()->source;
    }
    rebuild();
}

NotionSidebarSection::~NotionSidebarSection()
{
    if (m_store)
        m_store->setActive(false, m_owner, busyTest());
}

std::function<bool()> NotionSidebarSection::busyTest() const
{
    return m_hooks.isBusy ? m_hooks.isBusy : std::function<bool()>([] { return false; });
}

void NotionSidebarSection::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    m_layout->setSpacing(int(NotionSidebarMetrics::itemSpacing(m_inputs.density)));
    rebuild();
}

void NotionSidebarSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_panelVisible = notesPanelShown();
    syncActivity();
}

void NotionSidebarSection::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_store)
        m_store->setActive(false, m_owner, busyTest());
}

bool NotionSidebarSection::wantsReading() const
{
    if (!m_panelVisible)
        return false;
    const auto& snapshot = m_store ? m_store->snapshot() : std::nullopt;
    if (!snapshot || snapshot->groups.size() < 2)
        return true;
    for (const NotionSidebarGroup& group : snapshot->groups)
        if (!m_collapsed.contains(group.id))
            return true;
    return false;
}

void NotionSidebarSection::syncActivity()
{
    if (m_store)
        m_store->setActive(wantsReading(), m_owner, busyTest());
}

void NotionSidebarSection::toggleGroup(NotionSidebarGroupKind kind)
{
    if (!m_collapsed.remove(kind))
        m_collapsed.insert(kind);
    syncActivity();
    rebuild();
}

QList<NotionSidebarEntry> NotionSidebarSection::visibleEntries(const QList<NotionSidebarEntry>& entries,
                                                               const QSet<QUuid>& expanded)
{
    QList<NotionSidebarEntry> visible;
    visible.reserve(entries.size());
    bool hiding = false;
    qsizetype hidingDepth = 0;
    for (const NotionSidebarEntry& entry : entries) {
        const qsizetype depth = entry.ancestors.size();
        if (hiding && depth > hidingDepth)
            continue;
        hiding = false;
        visible.append(entry);
        if (entry.hasChildren && !expanded.contains(entry.id)) {
            hiding = true;
            hidingDepth = depth;
        }
    }
    return visible;
}

QString NotionSidebarSection::readStatus(const std::optional<NotionSidebarReadResult>& result, bool obsidian)
{
    using Kind = NotionSidebarReadResult::Kind;
    const Kind kind = result ? result->kind : Kind::Snapshot;
    switch (kind) {
    case Kind::Snapshot:
    case Kind::Cancelled:
        return notesText(obsidian, QuaymarkL10n::text(QStringLiteral("notion.waiting"), QStringLiteral("Waiting for Notion...")),
                         QuaymarkL10n::text(QStringLiteral("obsidian.waiting"), QStringLiteral("Waiting for Obsidian...")));
    case Kind::PermissionRequired: return notesPermissionText(obsidian);
    case Kind::Unavailable: return notesUnavailableText(obsidian);
    case Kind::CacheUnavailable:
        return notesText(obsidian,
                         QuaymarkL10n::text(QStringLiteral("notion.cacheUnavailable"),
                                            QStringLiteral("No Notion cache yet. Sign in to Notion and sync once.")),
                         QuaymarkL10n::text(QStringLiteral("obsidian.cacheUnavailable"),
                                            QStringLiteral("No Obsidian vault found. Open a vault in Obsidian once.")));
    case Kind::AccountUnavailable:
        return QuaymarkL10n::text(QStringLiteral("notion.accountUnavailable"),
                                  QStringLiteral("Cannot identify the Notion account or workspace. Sign in and retry."));
    case Kind::SchemaUnavailable:
        return QuaymarkL10n::text(QStringLiteral("notion.schemaUnavailable"), QStringLiteral("This Notion cache format is not supported."));
    case Kind::Busy:
        return notesText(obsidian,
                         QuaymarkL10n::text(QStringLiteral("notion.busy"), QStringLiteral("Notion cache is updating. Try again shortly.")),
                         QuaymarkL10n::text(QStringLiteral("obsidian.busy"), QStringLiteral("The vault is changing. Try again shortly.")));
    }
    return {};
}

void NotionSidebarSection::handleOpenResult(NotionSidebarOpenResult result, bool obsidian)
{
    switch (result) {
    case NotionSidebarOpenResult::Opened: return;
    case NotionSidebarOpenResult::PermissionRequired:
        requestNotesAccess(obsidian, PermissionResumePolicy::manualRetry, [] {});
        return;
    case NotionSidebarOpenResult::TargetStale:
    case NotionSidebarOpenResult::Unavailable: break;
    }
    // With the panel shown the section's own row says it.
    if (notesPanelShown())
        return;
    const QString title = notesListTitle(obsidian);
    const QString text = result == NotionSidebarOpenResult::Unavailable ? notesUnavailableText(obsidian) : notesStaleText();
    const QString button = QuaymarkL10n::text(QStringLiteral("common.gotIt"), QStringLiteral("Got It"));
    if (environment().presentAlert) {
        environment().presentAlert(title, text, button);
        return;
    }
    QMessageBox box;
    box.setText(title);
    box.setInformativeText(text);
    box.addButton(button, QMessageBox::AcceptRole);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.adjustSize();
    const QScreen* screen = QuaymarkWindowStyle::qtScreen(QuaymarkWindowStyle::interactionScreen());
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
    box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
    box.raise();
    box.activateWindow();
    box.exec();
}

void NotionSidebarSection::refresh()
{
    if (!m_store)
        return;
    if (m_store->readResult() && m_store->readResult()->kind == NotionSidebarReadResult::Kind::PermissionRequired
        && environment().permissionFlow) {
        std::weak_ptr<NotionSidebarStore> store = m_store;
        requestNotesAccess(m_inputs.obsidian, PermissionResumePolicy::automaticOnce, [store] {
            if (auto strong = store.lock())
                strong->requestRefresh();
        });
        return;
    }
    m_store->requestRefresh();
}

void NotionSidebarSection::open(const NotionSidebarEntry& entry)
{
    if (!m_store)
        return;
    if (entry.isFolder) {
        m_store->toggleChildren(entry);
        return;
    }
    const bool obsidian = m_inputs.obsidian;
    m_store->open(entry, m_hooks.prepare, [obsidian](NotionSidebarOpenResult result) { handleOpenResult(result, obsidian); });
}

// ---- Building ------------------------------------------------------------------------------------

NotionSidebarNoteRow* NotionSidebarSection::noteRow(const NotionSidebarEntry& entry)
{
    NotionSidebarNoteRow::Fields fields{entry,
                                        m_inputs.fontSize,
                                        m_inputs.density,
                                        m_inputs.titleSpacing,
                                        m_store->expandedPages().contains(entry.id),
                                        m_panelVisible,
                                        m_inputs.highlightedID == NotionSidebarNoteRow::previewKey(entry)};
    NotionSidebarNoteRow::Hooks hooks;
    std::weak_ptr<NotionSidebarStore> store = m_store;
    hooks.toggle = [store, entry] {
        if (auto strong = store.lock())
            strong->toggleChildren(entry);
    };
    QPointer<NotionSidebarSection> self(this);
    hooks.action = [self, entry] {
        if (self)
            self->open(entry);
    };
    if (!entry.isFolder && m_hooks.notePreview) {
        hooks.preview = [preview = m_hooks.notePreview, entry] { return preview(entry); };
    }
    hooks.onPreviewHover = m_hooks.onPreviewHover;

    const QString id = entry.rowID();
    NotionSidebarNoteRow* row = m_rows.value(id);
    if (row) {
        row->setFields(std::move(fields));
        row->setHooks(std::move(hooks));
    } else {
        row = new NotionSidebarNoteRow(std::move(fields), std::move(hooks), this);
    }
    return row;
}

QWidget* NotionSidebarSection::statusRow(const QString& text)
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("notesStatusRow"));
    row->setMinimumHeight(int(NotionSidebarMetrics::rowMinHeight(m_inputs.density)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(int(NotionSidebarNoteRow::backgroundOutset), 0, int(NotionSidebarNoteRow::backgroundOutset), 0);
    layout->setSpacing(6);
    auto* label = new QLabel(text, row);
    label->setObjectName(QStringLiteral("notesStatusText"));
    label->setWordWrap(true);
    label->setFont(QuaymarkFont::system(notesSmallFontSize(m_inputs.fontSize)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, notesSecondaryText());
    label->setPalette(palette);
    layout->addWidget(label, 1);
    auto* button = new QToolButton(row);
    button->setObjectName(QStringLiteral("notesRefresh"));
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setIcon(QuaymarkIcons::icon(QStringLiteral("arrow.clockwise"), 16, notesSecondaryText()));
    button->setCursor(Qt::PointingHandCursor);
    quaymarkTip(button, QuaymarkL10n::text(QStringLiteral("notion.refresh"), QStringLiteral("Refresh")));
    connect(button, &QToolButton::clicked, this, &NotionSidebarSection::refresh);
    layout->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

QAbstractButton* NotionSidebarSection::unavailableGuide()
{
    const auto& result = m_store->readResult();
    const bool loading = !result || result->kind == NotionSidebarReadResult::Kind::Busy;
    PermissionPreviewGuideLabel::Fields fields;
    fields.actionTitle = QuaymarkL10n::text(QStringLiteral("notion.show"), QStringLiteral("Click to Show Notes"));
    if (loading)
        fields.loadingTitle = QuaymarkL10n::text(QStringLiteral("notion.loading"), QStringLiteral("Loading notes…"));
    fields.fontSize = m_inputs.fontSize;
    fields.iconSize = 18;
    fields.titleSpacing = m_inputs.titleSpacing;
    fields.itemSpacing = NotionSidebarMetrics::itemSpacing(m_inputs.density);
    fields.rowMinHeight = NotionSidebarMetrics::rowMinHeight(m_inputs.density);
    auto* button = new NotesGuideButton(new PermissionPreviewGuideLabel(fields), NotionSidebarMetrics::guideMinHeight(m_inputs.density), this);
    button->setEnabled(!loading);
    button->setToolTip(loading ? QString() : readStatus(result, m_inputs.obsidian));
    connect(button, &QAbstractButton::clicked, this, &NotionSidebarSection::refresh);
    return button;
}

void NotionSidebarSection::rebuild()
{
    ++m_rebuilds;
    // Everything but the rows is made anew; rows are kept by id and handed their new fields.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    for (QWidget* widget : std::as_const(m_others))
        retireWidget(widget);
    m_others.clear();
    m_guide = nullptr;
    QHash<QString, NotionSidebarNoteRow*> previous = std::exchange(m_rows, {});
    auto add = [this](QWidget* widget) {
        m_layout->addWidget(widget);
        m_others.append(widget);
    };

    const std::optional<NotionSidebarSnapshot>& snapshot = m_store ? m_store->snapshot() : std::nullopt;
    if (m_store && !snapshot) {
        m_guide = unavailableGuide();
        add(m_guide);
    } else if (snapshot) {
        const bool several = snapshot->groups.size() > 1;
        const double indent = NotionSidebarNoteRow::backgroundOutset;
        bool allFolded = several;
        for (const NotionSidebarGroup& group : snapshot->groups) {
            const bool collapsed = m_collapsed.contains(group.id);
            allFolded = allFolded && collapsed;
            if (several) {
                auto* header = new NotionSidebarGroupHeader(group.title, collapsed, m_inputs.fontSize, m_inputs.density, this);
                const NotionSidebarGroupKind kind = group.id;
                connect(header, &QAbstractButton::clicked, this, [this, kind] { toggleGroup(kind); });
                auto* holder = new QWidget(this);
                auto* holderLayout = new QHBoxLayout(holder);
                holderLayout->setContentsMargins(int(indent), 0, int(indent), 0);
                holderLayout->addWidget(header);
                add(holder);
            }
            if (several && collapsed)
                continue;
            const int limit = m_displayLimits.value(
                group.id, several && group.id == NotionSidebarGroupKind::Recents ? recentsLimitWithGroups : groupLimit);
            const QList<NotionSidebarEntry> visible = visibleEntries(group.entries, m_store->expandedPages());
            for (qsizetype i = 0; i < std::min<qsizetype>(limit, visible.size()); ++i) {
                const QString id = visible[i].rowID();
                if (NotionSidebarNoteRow* kept = previous.take(id))
                    m_rows.insert(id, kept);
                NotionSidebarNoteRow* row = noteRow(visible[i]);
                m_rows.insert(id, row);
                m_layout->addWidget(row);
            }
            if (limit < visible.size()) {
                const NotionSidebarGroupKind kind = group.id;
                auto* more = new NotesMoreButton(QuaymarkL10n::text(QStringLiteral("notion.more"), QStringLiteral("Show More")),
                                                 m_inputs.fontSize, indent + m_inputs.titleSpacing + 18,
                                                 NotionSidebarMetrics::rowMinHeight(m_inputs.density), this);
                connect(more, &QAbstractButton::clicked, this, [this, kind, limit] {
                    m_displayLimits.insert(kind, limit + moreStep);
                    rebuild();
                });
                add(more);
            }
        }
        if (snapshot->isIncomplete && !allFolded)
            add(statusRow(QuaymarkL10n::text(QStringLiteral("notion.incomplete"), QStringLiteral("List is incomplete. Try refreshing."))));
        if (snapshot->groups.isEmpty())
            add(statusRow(notesText(m_inputs.obsidian,
                                    QuaymarkL10n::text(QStringLiteral("notion.empty"), QStringLiteral("No cached notes in this workspace.")),
                                    QuaymarkL10n::text(QStringLiteral("obsidian.empty"), QStringLiteral("No notes in this vault.")))));
    }
    if (m_store && m_store->openResult()) {
        switch (*m_store->openResult()) {
        case NotionSidebarOpenResult::Opened: break;
        case NotionSidebarOpenResult::PermissionRequired: add(statusRow(notesPermissionText(m_inputs.obsidian))); break;
        case NotionSidebarOpenResult::TargetStale: add(statusRow(notesStaleText())); break;
        case NotionSidebarOpenResult::Unavailable: add(statusRow(notesUnavailableText(m_inputs.obsidian))); break;
        }
    }
    for (NotionSidebarNoteRow* gone : std::as_const(previous))
        retireWidget(gone);
    for (QWidget* widget : std::as_const(m_others))
        widget->show();
    for (NotionSidebarNoteRow* row : std::as_const(m_rows))
        row->show();
}

// ---- Reading back ---------------------------------------------------------------------------------

QList<NotionSidebarNoteRow*> NotionSidebarSection::noteRows() const
{
    QList<NotionSidebarNoteRow*> rows;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* row = qobject_cast<NotionSidebarNoteRow*>(m_layout->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

QList<NotionSidebarGroupHeader*> NotionSidebarSection::groupHeaders() const
{
    QList<NotionSidebarGroupHeader*> headers;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* widget = m_layout->itemAt(i)->widget())
            if (auto* header = widget->findChild<NotionSidebarGroupHeader*>())
                headers.append(header);
    return headers;
}

QList<QAbstractButton*> NotionSidebarSection::moreButtons() const
{
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* widget = m_layout->itemAt(i)->widget(); widget && widget->objectName() == QLatin1String("notesShowMore"))
            buttons.append(static_cast<QAbstractButton*>(widget));
    return buttons;
}

QStringList NotionSidebarSection::statusTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* widget = m_layout->itemAt(i)->widget(); widget && widget->objectName() == QLatin1String("notesStatusRow"))
            if (auto* label = widget->findChild<QLabel*>(QStringLiteral("notesStatusText")))
                texts.append(label->text());
    return texts;
}

} // namespace quaymark
