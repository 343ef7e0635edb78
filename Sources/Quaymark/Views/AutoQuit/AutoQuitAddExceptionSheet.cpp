#include "Views/AutoQuit/AutoQuitAddExceptionSheet.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Views/AutoQuit/AutoQuitRuleGroupView.hpp"
#include "Views/AutoQuit/AutoQuitSettingsParts.hpp"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quaymark {

namespace {

constexpr int kAddSheetPadding = 22;
constexpr int kAddSheetTileSpacing = 12;
constexpr int kAddSheetTileMinimumWidth = 105;
constexpr int kAddSheetTileMaximumWidth = 122;

// The option menu's choices after its "no option" item: the durations, then off.
constexpr std::array<AutoQuitChoice, 8> kAddSheetOptions{
    AutoQuitChoice::tenMinutes, AutoQuitChoice::thirtyMinutes, AutoQuitChoice::oneHour,
    AutoQuitChoice::twoHours,   AutoQuitChoice::fiveHours,     AutoQuitChoice::twelveHours,
    AutoQuitChoice::twentyFourHours, AutoQuitChoice::off,
};

QColor addSheetAlpha(QColor color, double factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

QLabel* addSheetHeading(const QString& text, double size)
{
    return autoQuitTextLabel(text, size, QFont::DemiBold, false);
}

// Chooses a desktop entry with the file dialog, centred on the screen in use.
void chooseDesktopEntryWithDialog(QWidget* sheet, QStringList folders, std::function<void(QString)> chosen)
{
    auto* dialog = new QFileDialog(sheet, QuaymarkL10n::string(QStringLiteral("systemPanel.chooseApplication.title"),
                                                             QStringLiteral("Choose Application")));
    dialog->setObjectName(QStringLiteral("autoQuit.chooseApplication"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, QuaymarkL10n::string(QStringLiteral("common.choose"), QStringLiteral("Choose")));
    dialog->setNameFilter(QStringLiteral("*.desktop"));
    QList<QUrl> places;
    for (const QString& folder : std::as_const(folders))
        places.append(QUrl::fromLocalFile(folder));
    dialog->setSidebarUrls(places);
    if (!folders.isEmpty())
        dialog->setDirectory(folders.constFirst());
    QPointer<QFileDialog> guard(dialog);
    QuaymarkWindowStyle::begin(dialog, std::nullopt, [guard, chosen = std::move(chosen)](int result) {
        QString path;
        if (guard && result == QDialog::Accepted && !guard->selectedFiles().isEmpty())
            path = guard->selectedFiles().constFirst();
        if (guard)
            guard->deleteLater();
        chosen(path);
    });
}

} // namespace

QString AutoQuitAddValidationIssues::message(AutoQuitAddValidationIssue issue)
{
    switch (issue) {
    case AutoQuitAddValidationIssue::missingApps:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.validation.app"), QStringLiteral("Choose an app"));
    case AutoQuitAddValidationIssue::missingChoice:
        return QuaymarkL10n::string(QStringLiteral("autoQuit.validation.choice"), QStringLiteral("Choose an auto quit option"));
    }
    return {};
}

AutoQuitCandidateTile::AutoQuitCandidateTile(AutoQuitCandidate candidate, bool showsRunningDot, QWidget* parent)
    : QAbstractButton(parent)
    , m_candidate(std::move(candidate))
    , m_showsRunningDot(showsRunningDot)
{
    setObjectName(QStringLiteral("autoQuit.candidate"));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(m_candidate.name);
    setMinimumSize(kAddSheetTileMinimumWidth, 112);
    setMaximumWidth(kAddSheetTileMaximumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void AutoQuitCandidateTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void AutoQuitCandidateTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
    const QColor primary = QuaymarkSystemColors::label().resolve();
    const double borderWidth = m_selected ? 1.3 : 0.8;
    const QRectF frame = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(frame, 10, 10);
    painter.fillPath(shape, m_selected ? addSheetAlpha(accent, 0.08) : addSheetAlpha(primary, 0.02));
    painter.setPen(QPen(m_selected ? addSheetAlpha(accent, 0.75) : addSheetAlpha(primary, 0.08), borderWidth));
    painter.drawPath(shape);

    // Icon 48, mark 4 high, name, selection mark; 5 apart, 10 inside the frame.
    const QFont nameFont = QuaymarkFont::system(12, QFont::Medium);
    const QFontMetrics nameMetrics(nameFont);
    const double contentHeight = 48 + 5 + 4 + 5 + nameMetrics.height() + 5 + 15;
    double y = std::max(10.0, (height() - contentHeight) / 2);
    const QRectF iconFrame((width() - 48) / 2.0, y, 48, 48);
    if (!m_candidate.icon.isNull()) {
        QSizeF fitted = m_candidate.icon.deviceIndependentSize();
        fitted.scale(48, 48, Qt::KeepAspectRatio);
        painter.drawImage(QRectF(iconFrame.center().x() - fitted.width() / 2, iconFrame.center().y() - fitted.height() / 2,
                                 fitted.width(), fitted.height()),
                          m_candidate.icon);
    } else if (const auto symbol = QuaymarkIcons::tintedImage(QStringLiteral("app"), 40,
                                                               QuaymarkSystemColors::secondaryLabel().resolve(),
                                                               devicePixelRatioF())) {
        painter.drawImage(iconFrame.adjusted(4, 4, -4, -4), *symbol);
    }
    y += 48 + 5;
    if (m_showsRunningDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(52, 199, 89));
        painter.drawRoundedRect(QRectF((width() - 12) / 2.0, y, 12, 4), 2, 2);
    }
    y += 4 + 5;
    painter.setFont(nameFont);
    painter.setPen(primary);
    const QRectF nameFrame(10, y, width() - 20, nameMetrics.height());
    painter.drawText(nameFrame, Qt::AlignCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_candidate.name, Qt::ElideRight, int(nameFrame.width())));
    y += nameMetrics.height() + 5;
    const QPixmap mark = QuaymarkIcons::pixmap(m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 15,
                                               m_selected ? accent : QuaymarkSystemColors::secondaryLabel().resolve(),
                                               devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - mark.deviceIndependentSize().width()) / 2, y), mark);
}

AutoQuitAddExceptionSheet::AutoQuitAddExceptionSheet(AppState& state, AutoQuitAddSheetServices services, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("autoQuit.addSheet"));
    setWindowTitle(QuaymarkL10n::string(QStringLiteral("autoQuit.add.title"), QStringLiteral("Add Apps")));
    setWindowModality(Qt::WindowModal);
    setFixedSize(fixedSize);
    setAutoFillBackground(true);
    QuaymarkThemeBinding::setColor(this, QPalette::Window, QuaymarkThemeColors::windowBackground());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title bar.
    auto* titleBar = new QWidget;
    titleBar->setFixedHeight(58);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(kAddSheetPadding, 0, kAddSheetPadding, 0);
    titleLayout->addWidget(addSheetHeading(windowTitle(), 19), 1);
    auto* close = new AutoQuitSymbolButton(QStringLiteral("xmark"), 11, QSize(26, 26));
    close->setObjectName(QStringLiteral("autoQuit.add.close"));
    close->setCircleOpacity(0.06);
    close->setAccessibleName(QuaymarkL10n::string(QStringLiteral("common.close"), QStringLiteral("Close")));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    m_close = close;
    titleLayout->addWidget(close);
    layout->addWidget(titleBar);
    layout->addWidget(new AutoQuitDivider(0, 0));

    // The offered applications.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* scrolled = new QWidget;
    scrolled->setAutoFillBackground(false);
    m_scrollLayout = new QVBoxLayout(scrolled);
    m_scrollLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollLayout->setSpacing(0);
    m_scrollLayout->addStretch(1);
    scroll->setWidget(scrolled);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addWidget(new AutoQuitDivider(0, 0));

    // Footer.
    auto* footer = new QWidget;
    footer->setFixedHeight(62);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(kAddSheetPadding, 0, kAddSheetPadding, 0);
    footerLayout->setSpacing(10);
    m_validationRow = new QWidget;
    auto* validationLayout = new QHBoxLayout(m_validationRow);
    validationLayout->setContentsMargins(0, 0, 0, 0);
    validationLayout->setSpacing(4);
    auto* validationIcon = new QLabel;
    validationIcon->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("exclamationmark.circle.fill"), 12, Qt::red, devicePixelRatioF()));
    validationLayout->addWidget(validationIcon);
    m_validation = new QLabel;
    m_validation->setObjectName(QStringLiteral("autoQuit.add.validation"));
    m_validation->setFont(QuaymarkFont::system(12, QFont::Medium));
    QPalette red = m_validation->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_validation->setPalette(red);
    validationLayout->addWidget(m_validation);
    m_validationRow->hide();
    footerLayout->addWidget(m_validationRow);
    footerLayout->addStretch(1);
    m_options = new QComboBox;
    m_options->setObjectName(QStringLiteral("autoQuit.add.option"));
    m_options->setFocusPolicy(Qt::NoFocus);
    const QString optionLabel = QuaymarkL10n::string(QStringLiteral("autoQuit.option"), QStringLiteral("Auto Quit Option"));
    m_options->setAccessibleName(optionLabel);
    m_options->addItem(optionLabel, QVariant());
    for (const AutoQuitChoice choice : kAddSheetOptions)
        m_options->addItem(AutoQuitChoices::perAppTitle(choice), QVariant::fromValue(AutoQuitChoices::toRaw(choice)));
    connect(m_options, &QComboBox::activated, this, [this](int index) {
        const QVariant raw = m_options->itemData(index);
        setSelectedChoice(raw.isValid() ? AutoQuitChoices::fromRaw(raw.toLongLong()) : std::nullopt);
    });
    footerLayout->addWidget(m_options);
    auto* confirm = new QPushButton(QuaymarkL10n::string(QStringLiteral("common.confirm"), QStringLiteral("Confirm")));
    confirm->setObjectName(QStringLiteral("autoQuit.add.confirm"));
    confirm->setFocusPolicy(Qt::NoFocus);
    confirm->setDefault(true);
    connect(confirm, &QAbstractButton::clicked, this, &AutoQuitAddExceptionSheet::confirmSelection);
    m_confirm = confirm;
    footerLayout->addWidget(confirm);
    layout->addWidget(footer);

    rebuildContent();
}

QList<platform::RunningApplication> AutoQuitAddExceptionSheet::runningApplications() const
{
    if (m_services.runningApplications)
        return m_services.runningApplications();
    if (const auto& workspace = m_state.workspace())
        return workspace->runningApplications();
    return {};
}

void AutoQuitAddExceptionSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    reloadRunningCandidates();
}

void AutoQuitAddExceptionSheet::reloadRunningCandidates()
{
    m_loaded = true;
    QSet<QString> existing;
    for (const AutoQuitApplicationRule& rule : m_state.autoQuitApplicationRules())
        existing.insert(rule.id);
    m_runningCandidates = AutoQuitCandidates::running(runningApplications(), existing, m_services.sources);
    rebuildContent();
}

QStringList AutoQuitAddExceptionSheet::chooserFolders() const
{
    QStringList existing;
    for (const QString& folder : m_services.sources.locations.installedFolders) {
        const QString path = folder.endsWith(QLatin1Char('/')) && folder.size() > 1 ? folder.chopped(1) : folder;
        if (QFileInfo(path).isDir())
            existing.append(path);
    }
    return existing;
}

void AutoQuitAddExceptionSheet::chooseApplication()
{
    QPointer<AutoQuitAddExceptionSheet> self(this);
    auto answer = [self](QString path) {
        if (self)
            self->applyChosenFile(path);
    };
    if (m_services.chooseFile)
        m_services.chooseFile(this, chooserFolders(), std::move(answer));
    else
        chooseDesktopEntryWithDialog(this, chooserFolders(), std::move(answer));
}

void AutoQuitAddExceptionSheet::applyChosenFile(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString standard = standardizedPath(path);
    if (!m_services.sources.locations.isBundle(standard))
        return;
    const QUrl url = QUrl::fromLocalFile(standard);
    std::optional<QString> identifier;
    if (m_services.sources.metadata)
        if (const auto metadata = m_services.sources.metadata(standard))
            identifier = metadata->bundleIdentifier;
    if (!identifier)
        identifier = m_services.sources.locations.desktopFileID(standard);
    AutoQuitCandidate candidate = AutoQuitCandidates::make(url, identifier, std::nullopt, std::nullopt, std::nullopt,
                                                           m_services.sources);
    const bool hasRule = std::ranges::any_of(m_state.autoQuitApplicationRules(),
                                             [&](const AutoQuitApplicationRule& rule) { return rule.id == candidate.id; });
    if (!m_state.canSetAutoQuit(candidate.bundleIdentifier, candidate.bundleURL) || hasRule) {
        m_selectionMessage =
            QuaymarkL10n::string(QStringLiteral("autoQuit.add.duplicate"), QStringLiteral("This app already has a per-app setting"));
        rebuildContent();
        return;
    }
    if (m_manualCandidate)
        m_selectedIDs.remove(m_manualCandidate->id);
    m_runningCandidates.removeIf([&](const AutoQuitCandidate& running) { return running.id == candidate.id; });
    m_selectedIDs.insert(candidate.id);
    m_manualCandidate = std::move(candidate);
    m_selectionMessage.reset();
    if (m_validationIssue == AutoQuitAddValidationIssue::missingApps)
        m_validationIssue.reset();
    rebuildContent();
}

void AutoQuitAddExceptionSheet::toggle(const QString& id)
{
    if (m_selectedIDs.remove(id)) {
        refreshMarks();
        return;
    }
    m_selectedIDs.insert(id);
    if (m_validationIssue == AutoQuitAddValidationIssue::missingApps)
        m_validationIssue.reset();
    refreshMarks();
}

void AutoQuitAddExceptionSheet::setSelectedChoice(std::optional<AutoQuitChoice> choice)
{
    m_selectedChoice = choice;
    if (choice && m_validationIssue == AutoQuitAddValidationIssue::missingChoice)
        m_validationIssue.reset();
    const int index = choice ? m_options->findData(QVariant::fromValue(AutoQuitChoices::toRaw(*choice))) : 0;
    if (m_options->currentIndex() != index)
        m_options->setCurrentIndex(index);
    refreshMarks();
}

void AutoQuitAddExceptionSheet::confirmSelection()
{
    if (!m_selectedChoice) {
        m_validationIssue =
            m_selectedIDs.isEmpty() ? AutoQuitAddValidationIssue::missingApps : AutoQuitAddValidationIssue::missingChoice;
        refreshMarks();
        return;
    }
    if (m_selectedIDs.isEmpty()) {
        m_validationIssue = AutoQuitAddValidationIssue::missingApps;
        refreshMarks();
        return;
    }
    QList<AutoQuitCandidate> chosen;
    if (m_manualCandidate && m_selectedIDs.contains(m_manualCandidate->id))
        chosen.append(*m_manualCandidate);
    for (const AutoQuitCandidate& candidate : std::as_const(m_runningCandidates))
        if (m_selectedIDs.contains(candidate.id))
            chosen.append(candidate);
    const AutoQuitChoice choice = *m_selectedChoice;
    QPointer<AutoQuitAddExceptionSheet> self(this);
    for (const AutoQuitCandidate& candidate : std::as_const(chosen))
        m_state.setAutoQuitChoice(choice, candidate.bundleIdentifier, candidate.bundleURL);
    if (self)
        accept();
}

QList<AutoQuitCandidateTile*> AutoQuitAddExceptionSheet::tiles() const
{
    return m_content ? m_content->findChildren<AutoQuitCandidateTile*>() : QList<AutoQuitCandidateTile*>();
}

AutoQuitCandidateTile* AutoQuitAddExceptionSheet::tile(const QString& id) const
{
    for (AutoQuitCandidateTile* shown : tiles())
        if (shown->candidate().id == id)
            return shown;
    return nullptr;
}

QStringList AutoQuitAddExceptionSheet::groupHeadings() const
{
    QStringList headings;
    if (!m_content)
        return headings;
    for (const QLabel* label : m_content->findChildren<QLabel*>(QStringLiteral("autoQuit.add.groupTitle")))
        headings.append(label->text());
    return headings;
}

QWidget* AutoQuitAddExceptionSheet::candidateGrid(const QList<AutoQuitCandidate>& candidates, bool showsRunningDot)
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(kAddSheetTileSpacing);
    layout->setVerticalSpacing(12);
    const int width = fixedSize.width() - 2 * kAddSheetPadding;
    const int columns = std::max(1, (width + kAddSheetTileSpacing) / (kAddSheetTileMinimumWidth + kAddSheetTileSpacing));
    for (int column = 0; column < columns; ++column)
        layout->setColumnStretch(column, 1);
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        auto* shown = new AutoQuitCandidateTile(candidates[i], showsRunningDot);
        shown->setSelected(m_selectedIDs.contains(candidates[i].id));
        connect(shown, &QAbstractButton::clicked, this, [this, id = candidates[i].id] { toggle(id); });
        layout->addWidget(shown, int(i / columns), int(i % columns), Qt::AlignLeft | Qt::AlignTop);
    }
    return grid;
}

QWidget* AutoQuitAddExceptionSheet::candidateGroup(const QString& title, const QList<AutoQuitCandidate>& candidates,
                                                   bool showsRunningDot)
{
    auto* group = new QWidget;
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    QLabel* heading = autoQuitTextLabel(title, 12, QFont::DemiBold, true);
    heading->setObjectName(QStringLiteral("autoQuit.add.groupTitle"));
    layout->addWidget(heading);
    layout->addWidget(candidateGrid(candidates, showsRunningDot));
    return group;
}

QWidget* AutoQuitAddExceptionSheet::makeContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kAddSheetPadding, kAddSheetPadding, kAddSheetPadding, kAddSheetPadding);
    layout->setSpacing(22);
    layout->addWidget(addSheetHeading(QuaymarkL10n::string(QStringLiteral("autoQuit.add.running"), QStringLiteral("Running")), 16));
    m_emptyRunning = nullptr;
    if (m_runningCandidates.isEmpty()) {
        m_emptyRunning = autoQuitTextLabel(QuaymarkL10n::string(QStringLiteral("autoQuit.add.running.empty"),
                                                                QStringLiteral("All running apps already have per-app settings")),
                                           13, QFont::Normal, true);
        m_emptyRunning->setObjectName(QStringLiteral("autoQuit.add.runningEmpty"));
        layout->addWidget(m_emptyRunning);
    } else {
        for (const AutoQuitCandidateGroup group : AutoQuitCandidateGroups::all) {
            QList<AutoQuitCandidate> members;
            for (const AutoQuitCandidate& candidate : std::as_const(m_runningCandidates))
                if (candidate.group == group)
                    members.append(candidate);
            if (!members.isEmpty())
                layout->addWidget(candidateGroup(AutoQuitCandidateGroups::title(group), members, true));
        }
    }

    auto* other = new QWidget;
    auto* otherLayout = new QHBoxLayout(other);
    otherLayout->setContentsMargins(0, 0, 0, 0);
    otherLayout->setSpacing(10);
    otherLayout->addWidget(addSheetHeading(QuaymarkL10n::string(QStringLiteral("autoQuit.add.other"), QStringLiteral("Other Apps")), 16));
    auto* choose = new SettingsDesignSecondaryButton(QuaymarkL10n::string(QStringLiteral("common.choose"), QStringLiteral("Choose")));
    choose->setObjectName(QStringLiteral("autoQuit.add.choose"));
    choose->setFocusPolicy(Qt::NoFocus);
    connect(choose, &QAbstractButton::clicked, this, &AutoQuitAddExceptionSheet::chooseApplication);
    m_choose = choose;
    otherLayout->addWidget(choose);
    otherLayout->addStretch(1);
    layout->addWidget(other);

    auto* chosen = new QWidget;
    auto* chosenLayout = new QVBoxLayout(chosen);
    chosenLayout->setContentsMargins(0, 0, 0, 0);
    chosenLayout->setSpacing(14);
    if (m_manualCandidate)
        chosenLayout->addWidget(candidateGrid({*m_manualCandidate}, false));
    m_message = new QLabel(m_selectionMessage.value_or(QString()));
    m_message->setObjectName(QStringLiteral("autoQuit.add.selectionMessage"));
    m_message->setFont(QuaymarkFont::system(12));
    QPalette red = m_message->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_message->setPalette(red);
    m_message->setVisible(m_selectionMessage.has_value());
    chosenLayout->addWidget(m_message);
    layout->addWidget(chosen);
    layout->addStretch(1);
    return content;
}

void AutoQuitAddExceptionSheet::rebuildContent()
{
    // A tile's own click can lead here: the old content goes once the click is over.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = makeContent();
    m_scrollLayout->insertWidget(0, m_content);
    m_content->show();
    refreshMarks();
}

void AutoQuitAddExceptionSheet::refreshMarks()
{
    for (AutoQuitCandidateTile* shown : tiles())
        shown->setSelected(m_selectedIDs.contains(shown->candidate().id));
    m_validationRow->setVisible(m_validationIssue.has_value());
    m_validation->setText(m_validationIssue ? AutoQuitAddValidationIssues::message(*m_validationIssue) : QString());
}

} // namespace quaymark
