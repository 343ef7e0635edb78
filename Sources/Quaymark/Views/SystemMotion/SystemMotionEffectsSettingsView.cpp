#include "Views/SystemMotion/SystemMotionEffectsSettingsView.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/SystemMotion/SystemMotionEffectsSelectionControls.hpp"

#include <QHBoxLayout>
#include <QShortcut>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QLabel* twoLineLabel(const QString& text, double fontSize, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(QuaymarkFont::system(fontSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * 2 + 2);
    return label;
}

} // namespace

SystemMotionEffectsSettingsView::SystemMotionEffectsSettingsView(double panelFontSize, const QSet<QString>& storedIDs, Save save,
                                                                 std::function<void()> onClose, Scheduler* scheduler, QWidget* parent)
    : QWidget(parent)
    , m_panelFontSize(panelFontSize)
    , m_save(std::move(save))
    , m_onClose(std::move(onClose))
    , m_scheduler(scheduler)
    , m_options(SystemMotionDefaultSettings::options())
    , m_selectedIDs(SystemMotionDefaultSettings::selection(storedIDs))
{
    setObjectName(QStringLiteral("SystemMotionEffectsSettingsView"));
    setFixedSize(contentSize);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 14);
    layout->setSpacing(0);
    layout->addWidget(makeTitleRow());
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(QuaymarkSystemColors::separator().resolve())));
    layout->addWidget(divider);
    layout->addSpacing(18);

    auto* main = new QVBoxLayout;
    main->setSpacing(14);
    auto* notice = new QHBoxLayout;
    notice->setSpacing(7);
    auto* info = new QuaymarkSymbolView(QStringLiteral("info.circle.fill"), 13);
    info->setFixedSize(16, 16);
    info->setColor(QuaymarkThemeColors::controlAccent());
    notice->addWidget(info, 0, Qt::AlignVCenter);
    m_noticeLabel = twoLineLabel(noticeText(), std::max(panelFontSize - 2, 11.0), QuaymarkSystemColors::secondaryLabel().resolve());
    m_noticeLabel->setObjectName(QStringLiteral("motion.notice"));
    notice->addWidget(m_noticeLabel, 1);
    main->addLayout(notice);
    main->addWidget(makeOptionList(), 1);
    m_errorLabel = twoLineLabel(QString(), std::max(panelFontSize - 2, 11.0), QColor(Qt::red));
    m_errorLabel->setObjectName(QStringLiteral("motion.error"));
    m_errorLabel->hide();
    main->addWidget(m_errorLabel);
    layout->addLayout(main, 1);
    layout->addSpacing(10);
    layout->addWidget(makeFooter());
    // Return presses Done wherever the window's keyboard focus is.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_doneButton->isEnabled())
                m_doneButton->click();
        });
    }
    refresh();
}

SystemMotionEffectsSettingsView::~SystemMotionEffectsSettingsView()
{
    *m_alive = false;
}

QWidget* SystemMotionEffectsSettingsView::makeTitleRow()
{
    auto* row = new QWidget;
    row->setMinimumHeight(36);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addStretch(1);
    auto* symbol = new QuaymarkSymbolView(QStringLiteral("hare.fill"), 15);
    symbol->setFixedSize(18, 18);
    symbol->setColor(QuaymarkSystemColors::secondaryLabel());
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* title = new QLabel(QuaymarkL10n::text(QStringLiteral("motion.window.title"), QStringLiteral("System Motion")));
    title->setObjectName(QStringLiteral("motion.window.title"));
    title->setFont(QuaymarkFont::system(13, QFont::DemiBold));
    layout->addWidget(title, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* SystemMotionEffectsSettingsView::makeOptionList()
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(2, 4, 2, 4);
    rows->setSpacing(8);
    for (const QList<SystemMotionEffectOption>& pair : optionRows(m_options)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const SystemMotionEffectOption& option : pair) {
            auto* card = new SystemMotionEffectsOptionCard(option.id, option.title, optionSymbolName(option.id), m_panelFontSize);
            connect(card, &QAbstractButton::clicked, this, [this, id = option.id] { toggle(id); });
            connect(card, &SystemMotionEffectsOptionCard::hoverChanged, this, [this, id = option.id](bool hovered) {
                if (hovered)
                    m_hoveredOptionID = id;
                else if (m_hoveredOptionID == id)
                    m_hoveredOptionID.reset();
            });
            m_cards.insert(option.id, card);
            row->addWidget(card, 1);
        }
        for (qsizetype filler = pair.size(); filler < 2; ++filler)
            row->addWidget(new QWidget, 1);
        rows->addLayout(row);
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* SystemMotionEffectsSettingsView::makeFooter()
{
    auto* footer = new QWidget;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    const double fontSize = std::max(m_panelFontSize - 1, 12.0);
    m_allButton = new SystemMotionEffectsAllSelectionButton;
    connect(m_allButton, &QAbstractButton::clicked, this, &SystemMotionEffectsSettingsView::selectAll);
    layout->addWidget(m_allButton);

    m_savingRow = new QWidget;
    auto* saving = new QHBoxLayout(m_savingRow);
    saving->setContentsMargins(0, 0, 0, 0);
    saving->setSpacing(6);
    if (m_scheduler) {
        auto* spinner = new BusySpinnerView(*m_scheduler, false);
        spinner->setFixedSize(14, 14);
        saving->addWidget(spinner);
    }
    auto* applying = new QLabel(QuaymarkL10n::text(QStringLiteral("motion.applying"), QStringLiteral("Applying…")));
    applying->setFont(QuaymarkFont::system(fontSize, QFont::Medium));
    applying->setStyleSheet(QStringLiteral("color: %1;").arg(css(QuaymarkSystemColors::secondaryLabel().resolve())));
    saving->addWidget(applying);
    layout->addWidget(m_savingRow);
    layout->addStretch(1);

    m_cancelButton = new QPushButton(QuaymarkL10n::text(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    m_cancelButton->setObjectName(QStringLiteral("common.cancel"));
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setFont(QuaymarkFont::system(fontSize, QFont::Medium));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    layout->addWidget(m_cancelButton);

    m_doneButton = new QPushButton(QuaymarkL10n::text(QStringLiteral("common.done"), QStringLiteral("Done")));
    m_doneButton->setObjectName(QStringLiteral("common.done"));
    m_doneButton->setFocusPolicy(Qt::NoFocus);
    m_doneButton->setDefault(true);
    m_doneButton->setFont(QuaymarkFont::system(fontSize, QFont::Medium));
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
    QColor dimmed = accent;
    dimmed.setAlphaF(0.45);
    m_doneButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px; padding: 4px 14px; }"
                                               "QPushButton:disabled { background: %2; color: rgba(255,255,255,0.7); }")
                                    .arg(css(accent), css(dimmed)));
    connect(m_doneButton, &QPushButton::clicked, this, &SystemMotionEffectsSettingsView::saveSelection);
    layout->addWidget(m_doneButton);
    return footer;
}

QList<QList<SystemMotionEffectOption>> SystemMotionEffectsSettingsView::optionRows(const QList<SystemMotionEffectOption>& options)
{
    QList<QList<SystemMotionEffectOption>> rows;
    for (qsizetype i = 0; i < options.size(); i += 2)
        rows.append(options.mid(i, 2));
    return rows;
}

QString SystemMotionEffectsSettingsView::noticeText()
{
    return QuaymarkDesktopWords::text(QStringLiteral("motion.notice"), QStringLiteral("Motion effects vary by macOS version. Actual behavior may differ."),
                                      QStringLiteral("Motion effects depend on the desktop and its window manager. Actual behavior may differ."));
}

QString SystemMotionEffectsSettingsView::optionSymbolName(const QString& optionID)
{
    static const QHash<QString, QString> symbols{
        {QStringLiteral("systemReduceMotion"), QStringLiteral("accessibility")},
        {QStringLiteral("windowAnimation"), QStringLiteral("macwindow")},
        {QStringLiteral("windowResize"), QStringLiteral("macwindow")},
        {QStringLiteral("scrollAnimation"), QStringLiteral("scroll")},
        {QStringLiteral("scrollRubberband"), QStringLiteral("scroll")},
        {QStringLiteral("quickLook"), QStringLiteral("eye")},
        {QStringLiteral("documentRevision"), QStringLiteral("doc.on.doc")},
        {QStringLiteral("fullscreenToolbar"), QStringLiteral("arrow.up.left.and.arrow.down.right")},
        {QStringLiteral("browserColumn"), QStringLiteral("sidebar.leading")},
        {QStringLiteral("dockLaunch"), QStringLiteral("dock.rectangle")},
        {QStringLiteral("missionControl"), QStringLiteral("dock.rectangle")},
        {QStringLiteral("launchpadShow"), QStringLiteral("square.grid.3x3")},
        {QStringLiteral("launchpadHide"), QStringLiteral("square.grid.3x3")},
        {QStringLiteral("launchpadPage"), QStringLiteral("square.grid.3x3")},
        {QStringLiteral("finderAnimation"), QStringLiteral("folder")},
    };
    return symbols.value(optionID, QStringLiteral("hare.fill"));
}

void SystemMotionEffectsSettingsView::setOnlyDesktopMotion(const QString& reason)
{
    m_unavailableReason = reason;
    if (!reason.isEmpty())
        m_selectedIDs = {SystemMotionDefaultSettings::reduceMotionOptionID};
    // What the desktop cannot change is not shown; the notice says why only one option is there.
    m_noticeLabel->setText(reason.isEmpty() ? noticeText() : reason);
    refresh();
}

bool SystemMotionEffectsSettingsView::isOptionAvailable(const QString& optionID) const
{
    return m_unavailableReason.isEmpty() || optionID == SystemMotionDefaultSettings::reduceMotionOptionID;
}

void SystemMotionEffectsSettingsView::toggle(const QString& optionID)
{
    if (!isOptionAvailable(optionID))
        return;
    m_errorMessage.reset();
    if (m_selectedIDs.contains(optionID)) {
        if (m_selectedIDs.size() > 1)
            m_selectedIDs.remove(optionID);
    } else {
        m_selectedIDs.insert(optionID);
    }
    refresh();
}

void SystemMotionEffectsSettingsView::selectAll()
{
    if (!m_unavailableReason.isEmpty())
        return;
    m_selectedIDs = SystemMotionDefaultSettings::allOptionIDs();
    m_errorMessage.reset();
    refresh();
}

void SystemMotionEffectsSettingsView::saveSelection()
{
    if (m_isSaving || m_selectedIDs.isEmpty() || !m_save)
        return;
    m_isSaving = true;
    m_errorMessage.reset();
    refresh();
    std::weak_ptr<bool> alive = m_alive;
    QCoro::connect(m_save(m_selectedIDs), this, [this, alive](const MotionDefaultsResult& result) {
        const std::shared_ptr<bool> living = alive.lock();
        if (!living || !*living)
            return;
        m_isSaving = false;
        if (result) {
            refresh();
            if (m_onClose)
                m_onClose();
            return;
        }
        m_errorMessage = result.error().description();
        refresh();
    });
}

void SystemMotionEffectsSettingsView::refresh()
{
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const bool ticked = m_selectedIDs.contains(it.key());
        const bool available = isOptionAvailable(it.key());
        it.value()->setTicked(ticked && available);
        it.value()->setEnabled(available && !m_isSaving && !(ticked && m_selectedIDs.size() == 1));
        it.value()->setHidden(!available);
    }
    m_allButton->setSelected(m_selectedIDs == SystemMotionDefaultSettings::allOptionIDs());
    m_allButton->setEnabled(!m_isSaving && m_unavailableReason.isEmpty());
    m_allButton->setHidden(!m_unavailableReason.isEmpty());
    m_savingRow->setVisible(m_isSaving);
    m_cancelButton->setEnabled(!m_isSaving);
    m_doneButton->setEnabled(!m_isSaving && !m_selectedIDs.isEmpty());
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorLabel->setVisible(m_errorMessage.has_value());
}


} // namespace quaymark
