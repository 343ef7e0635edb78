#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorState.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppTypeIconCache.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerFormatChipFlowLayout.hpp"

#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quaymark {

namespace default_app_view_detail {

QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QColor opacity(const QColor& color, double alpha)
{
    return FinderDrawerDefaultAppEditorStyle::withOpacity(color, alpha);
}

bool isDark()
{
    return QuaymarkColorEnvironment::current().dark;
}

QColor primary()
{
    return QuaymarkThemeColors::primaryText().resolve();
}

QColor secondary()
{
    return QuaymarkThemeColors::secondaryText().resolve();
}

QColor accent()
{
    return QuaymarkThemeColors::controlAccent().resolve();
}

QLabel* iconLabel(const QString& symbol, double points, const QColor& color, QWidget* parent, int frame)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(frame, frame);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QuaymarkIcons::pixmap(symbol, points, color, 2.0));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* textLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(QuaymarkFont::system(size, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(color)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A flat row: the whole rectangle clickable, never focused, its fill a rounded rectangle.
QPushButton* rowButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(8);
    button->setMinimumHeight(32);
    return button;
}

void setRowFill(QPushButton* button, const QColor& fill)
{
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 7px; background: %1; text-align: left; }")
                              .arg(fill.isValid() ? rgba(fill) : QStringLiteral("transparent")));
}

QPixmap applicationIcon(const QUrl& url)
{
    static const QFileIconProvider provider;
    return provider.icon(QFileInfo(url.toLocalFile())).pixmap(16, 16);
}

// A capsule behind its text, drawn in the chip or badge colours.
class Capsule final : public QLabel {
public:
    Capsule(const QString& text, QColor fill, QColor border, double borderWidth, QWidget* parent)
        : QLabel(text, parent), m_fill(std::move(fill)), m_border(std::move(border)), m_borderWidth(borderWidth)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect = QRectF(this->rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
        painter.setBrush(m_fill);
        painter.setPen(m_borderWidth > 0 ? QPen(m_border, m_borderWidth) : Qt::NoPen);
        painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
    QColor m_border;
    double m_borderWidth;
};

// The summary card: a rounded rectangle with its border drawn inside.
class Card final : public QFrame {
public:
    Card(FinderDrawerDefaultAppEditorStyle::Fill fill, QWidget* parent) : QFrame(parent), m_fill(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = m_fill.borderWidth / 2;
        painter.setBrush(m_fill.color);
        painter.setPen(QPen(m_fill.border, m_fill.borderWidth));
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
    }

private:
    FinderDrawerDefaultAppEditorStyle::Fill m_fill;
};

QScrollArea* listScroll(QWidget* content, int width, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(width);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    return scroll;
}

} // namespace default_app_view_detail

using namespace default_app_view_detail;

FinderDrawerDefaultAppEditorView::FinderDrawerDefaultAppEditorView(FinderDrawerDefaultAppEditorState* state, std::function<void()> onClose,
                                                                   QWidget* parent)
    : QWidget(parent), m_state(state), m_onClose(std::move(onClose))
{
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* background = new QWidget;
    auto* surface = new QuaymarkPopupSurface(background, this);
    outer->addWidget(surface);

    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(20, 0, 20, 14);
    column->setSpacing(0);

    // Title row: the close control at the leading edge, the title centred over it.
    auto* titleRow = new QWidget(background);
    titleRow->setFixedHeight(52);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_close = new QPushButton(titleRow);
    m_close->setFixedSize(26, 26);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setToolTip(QuaymarkL10n::string(QStringLiteral("common.close"), QStringLiteral("Close")));
    m_close->setIcon(QuaymarkIcons::icon(QStringLiteral("xmark"), 10, opacity(primary(), 0.38)));
    m_close->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 13px; background: %1; }"
                                          "QPushButton:hover { background: rgba(255,59,48,0.88); }")
                               .arg(rgba(opacity(primary(), 0.04))));
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    titleLayout->addWidget(m_close);
    titleLayout->addStretch(1);
    auto* title = new QWidget(titleRow);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* titleInner = new QHBoxLayout(title);
    titleInner->setContentsMargins(0, 0, 0, 0);
    titleInner->setSpacing(7);
    titleInner->addStretch(1);
    titleInner->addWidget(iconLabel(QStringLiteral("doc.text"), 15, secondary(), title, 18));
    auto* titleText = textLabel(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.window.title"), QStringLiteral("Default Apps")), 14,
                                QFont::DemiBold, primary(), title);
    titleText->setObjectName(QStringLiteral("defaultAppEditorTitle"));
    titleInner->addWidget(titleText);
    titleInner->addStretch(1);
    title->setGeometry(0, 0, kWidth - 40, 52);
    column->addWidget(titleRow);

    auto* divider = new QFrame(background);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(opacity(primary(), 0.1))));
    column->addWidget(divider);
    column->addSpacing(14);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(14);
    lists->setAlignment(Qt::AlignTop);
    auto* typeContent = new QWidget;
    auto* typeLayout = new QVBoxLayout(typeContent);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->setSpacing(12);
    buildTypeList(typeLayout);
    typeLayout->addStretch(1);
    lists->addWidget(listScroll(typeContent, kTypeListWidth, background));
    auto* vertical = new QFrame(background);
    vertical->setFrameShape(QFrame::VLine);
    vertical->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(opacity(primary(), 0.1))));
    lists->addWidget(vertical);
    m_appContent = new QWidget;
    m_appLayout = new QVBoxLayout(m_appContent);
    m_appLayout->setContentsMargins(0, 0, 0, 0);
    m_appLayout->setSpacing(4);
    lists->addWidget(listScroll(m_appContent, kAppListWidth, background));
    column->addLayout(lists, 1);

    const FinderDrawerDefaultAppEditorStyle style = FinderDrawerDefaultAppEditorStyle::sizes(m_state ? m_state->panelFontSize : 13);
    m_error = textLabel(QString(), style.list, QFont::Normal, QColor(Qt::red), background);
    m_error->setWordWrap(true);
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 2 + 2);
    m_error->hide();
    column->addSpacing(8);
    column->addWidget(m_error);
    column->addSpacing(12);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_apply = new QPushButton(QuaymarkL10n::string(QStringLiteral("common.apply"), QStringLiteral("Apply")), background);
    m_apply->setFixedHeight(28);
    m_apply->setDefault(true);
    m_apply->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 0 14px; color: white; background: %1; }"
                                          "QPushButton:disabled { background: %2; }")
                               .arg(rgba(accent()), rgba(opacity(accent(), 0.4))));
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->save();
    });
    actions->addWidget(m_apply);
    auto* bar = new QWidget(background);
    bar->setFixedHeight(28);
    bar->setLayout(actions);
    actions->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);

    if (m_state)
        connect(m_state, &FinderDrawerDefaultAppEditorState::changed, this, &FinderDrawerDefaultAppEditorView::refresh);
    refresh();
}

FinderDrawerDefaultAppEditorView::~FinderDrawerDefaultAppEditorView() = default;

void FinderDrawerDefaultAppEditorView::appeared()
{
    if (m_state)
        m_state->loadAppsForSelectedType();
}

void FinderDrawerDefaultAppEditorView::buildTypeList(QVBoxLayout* layout)
{
    const FinderDrawerDefaultAppEditorStyle style = FinderDrawerDefaultAppEditorStyle::sizes(m_state ? m_state->panelFontSize : 13);
    FinderDrawerDefaultAppTypeIconCache& icons = FinderDrawerDefaultAppTypeIconCache::shared();
    for (const FinderDrawerDefaultAppGroup& group : FinderDrawerDefaultAppService::commonGroups()) {
        auto* section = new QVBoxLayout;
        section->setSpacing(4);
        auto* heading = textLabel(group.title, style.groupTitle, QFont::DemiBold, secondary(), nullptr);
        heading->setContentsMargins(8, 0, 8, 2);
        section->addWidget(heading);
        const auto addRow = [&](const QString& id, const QString& title, QLabel* badge, bool marked) {
            QPushButton* row = rowButton(nullptr);
            auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
            rowLayout->addWidget(badge);
            auto* text = textLabel(title, style.list, QFont::Normal, primary(), row);
            rowLayout->addWidget(text);
            rowLayout->addStretch(1);
            if (marked)
                rowLayout->addWidget(iconLabel(QStringLiteral("scope"), 10, secondary(), row, 12));
            connect(row, &QPushButton::clicked, this, [this, id] {
                if (m_state)
                    m_state->selectCategory(id);
            });
            m_categoryButtons.insert(id, row);
            section->addWidget(row);
        };
        for (const FinderDrawerDefaultAppType& type : group.types) {
            const FinderDrawerDefaultAppTypeIconCache::Icon& icon = icons.icon(type);
            auto* badge = new QLabel;
            badge->setFixedSize(20, 20);
            badge->setAlignment(Qt::AlignCenter);
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            QImage image = icon.isTemplate ? QuaymarkIcons::tinted(icon.image, primary()) : icon.image;
            QPixmap pixmap = QPixmap::fromImage(image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(2.0);
            badge->setPixmap(pixmap);
            addRow(type.id, type.title, badge, m_state && m_state->marksItemType(type));
        }
        if (group.id == QLatin1String("common")) {
            QLabel* globe = iconLabel(QStringLiteral("globe"), 15, primary(), nullptr, 20);
            globe->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(rgba(opacity(primary(), 0.06))));
            addRow(FinderDrawerDefaultAppEditorState::browserCategoryID,
                   QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.browser"), QStringLiteral("Browser")), globe, false);
        }
        layout->addLayout(section);
    }
}

QList<QPushButton*> FinderDrawerDefaultAppEditorView::appRows() const
{
    return m_appRows;
}

QPushButton* FinderDrawerDefaultAppEditorView::categoryButton(const QString& id) const
{
    return m_categoryButtons.value(id);
}

void FinderDrawerDefaultAppEditorView::refresh()
{
    if (!m_state)
        return;
    refreshTypeBackgrounds();
    rebuildAppList();
    m_error->setText(m_state->errorText.value_or(QString()));
    m_error->setVisible(m_state->errorText.has_value());
    m_apply->setVisible(m_state->hasPendingChanges());
    m_apply->setEnabled(!m_state->isSaving);
}

void FinderDrawerDefaultAppEditorView::refreshTypeBackgrounds()
{
    for (auto it = m_categoryButtons.cbegin(); it != m_categoryButtons.cend(); ++it)
        setRowFill(*it, m_state->selectedTypeID == it.key() ? opacity(accent(), 0.16) : QColor());
}

QWidget* FinderDrawerDefaultAppEditorView::summaryCard(const QString& title, const QString& count, const QStringList& chips)
{
    const FinderDrawerDefaultAppEditorStyle style = FinderDrawerDefaultAppEditorStyle::sizes(m_state->panelFontSize);
    const bool dark = isDark();
    auto* card = new Card(FinderDrawerDefaultAppEditorStyle::card(dark, primary(), accent()), m_appContent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(textLabel(title, style.cardTitle, QFont::DemiBold, primary(), card), 0, Qt::AlignBaseline);
    header->addWidget(textLabel(count, style.cardCount, QFont::Medium, secondary(), card), 0, Qt::AlignBaseline);
    header->addStretch(1);
    layout->addLayout(header);
    if (!chips.isEmpty()) {
        auto* chipArea = new QWidget(card);
        auto* flow = new FinderDrawerFormatChipFlowLayout(8, chipArea);
        const FinderDrawerDefaultAppEditorStyle::Fill fill = FinderDrawerDefaultAppEditorStyle::chipFill(dark, primary(), accent());
        for (const QString& chip : chips) {
            auto* label = new Capsule(FinderDrawerDefaultAppEditorStyle::chipText(chip), fill.color, fill.border, fill.borderWidth, chipArea);
            label->setFont(QuaymarkFont::system(style.chip, QFont::Medium));
            label->setContentsMargins(8, 4, 8, 4);
            label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(primary())));
            flow->addWidget(label);
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        chipArea->setSizePolicy(policy);
        layout->addWidget(chipArea);
    }
    return card;
}

void FinderDrawerDefaultAppEditorView::rebuildAppList()
{
    while (QLayoutItem* item = m_appLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_appRows.clear();
    const FinderDrawerDefaultAppEditorState& state = *m_state;
    const FinderDrawerDefaultAppEditorStyle style = FinderDrawerDefaultAppEditorStyle::sizes(state.panelFontSize);
    const auto emptyText = [&](const QString& text) {
        auto* label = textLabel(text, style.emptyText, QFont::Normal, secondary(), m_appContent);
        label->setContentsMargins(0, 12, 0, 12);
        m_appLayout->addWidget(label);
    };
    const auto currentBadge = [&](QWidget* row) {
        auto* badge = new Capsule(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.current"), QStringLiteral("Current")),
                                  FinderDrawerDefaultAppEditorStyle::currentBadgeFill(primary()), QColor(), 0, row);
        badge->setFont(QuaymarkFont::system(style.currentBadge, QFont::Medium));
        badge->setContentsMargins(6, 2, 6, 2);
        badge->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(secondary())));
        return badge;
    };
    const auto addRow = [&](const QPixmap& icon, const QString& name, bool current, bool selected, std::function<void()> action) {
        QPushButton* row = rowButton(m_appContent);
        auto* layout = static_cast<QHBoxLayout*>(row->layout());
        auto* iconView = new QLabel(row);
        iconView->setFixedSize(18, 18);
        iconView->setAlignment(Qt::AlignCenter);
        iconView->setPixmap(icon);
        iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(iconView);
        layout->addWidget(textLabel(name, style.list, QFont::Normal, primary(), row));
        if (current)
            layout->addWidget(currentBadge(row));
        layout->addStretch(1);
        if (selected)
            layout->addWidget(iconLabel(QStringLiteral("checkmark"), 11, primary(), row, 14));
        setRowFill(row, selected ? opacity(accent(), 0.15) : QColor());
        row->setAccessibleName(name);
        connect(row, &QPushButton::clicked, this, std::move(action));
        m_appLayout->addWidget(row);
        m_appRows.append(row);
    };

    if (state.selectedTypeID == FinderDrawerDefaultAppEditorState::browserCategoryID) {
        m_appLayout->addWidget(summaryCard(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.type.browser"), QStringLiteral("Browser")),
                                           FinderDrawerDefaultAppEditorStyle::browserCount(state.browserApps.size()), {}));
        m_appLayout->addSpacing(10);
        if (state.isLoadingBrowsers && state.browserApps.isEmpty()) {
            emptyText(QStringLiteral("…"));
        } else if (state.browserApps.isEmpty()) {
            emptyText(QuaymarkL10n::string(QStringLiteral("finder.defaultBrowser.noApps"), QStringLiteral("No Compatible Browsers Found")));
        } else {
            for (const BrowserDefaultApplication& browser : state.browserApps)
                addRow(applicationIcon(browser.bundleURL), browser.name, state.isCurrentDefaultBrowser(browser), state.isSelectedBrowser(browser),
                       [this, browser] {
                           if (m_state)
                               m_state->selectBrowser(browser);
                       });
        }
    } else if (const auto type = state.selectedType()) {
        m_appLayout->addWidget(summaryCard(type->title, FinderDrawerDefaultAppEditorStyle::formatCount(type->extensions.size()), type->extensions));
        m_appLayout->addSpacing(10);
        for (const FinderDrawerOpenWithApp& app : state.visibleApps)
            addRow(applicationIcon(app.appURL), app.name, state.isCurrentDefault(app), state.isSelected(app), [this, app] {
                if (m_state)
                    m_state->selectApp(app);
            });
        if (state.visibleApps.isEmpty() && !state.isLoadingApps)
            emptyText(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.noApps"), QStringLiteral("No Compatible Apps Found")));
        else if (!state.visibleApps.isEmpty())
            m_appLayout->addSpacing(4);
        QPushButton* other = rowButton(m_appContent);
        auto* layout = static_cast<QHBoxLayout*>(other->layout());
        layout->addWidget(iconLabel(QStringLiteral("ellipsis.circle"), 16, secondary(), other, 18));
        layout->addWidget(textLabel(QuaymarkL10n::string(QStringLiteral("common.other"), QStringLiteral("Other…")), style.list, QFont::Normal,
                                    primary(), other));
        layout->addStretch(1);
        setRowFill(other, QColor());
        other->setObjectName(QStringLiteral("defaultAppOtherRow"));
        connect(other, &QPushButton::clicked, this, [this] {
            if (m_state)
                m_state->chooseOtherApplication();
        });
        m_appLayout->addWidget(other);
    } else {
        emptyText(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.chooseType"), QStringLiteral("Choose a file type on the left")));
    }
    m_appLayout->addStretch(1);
}

void FinderDrawerDefaultAppEditorView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_state)
        refresh();
}

void FinderDrawerDefaultAppEditorView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_onClose)
            m_onClose();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_state && m_apply->isVisible() && m_apply->isEnabled()) {
        m_state->save();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quaymark
