#include "Views/Finder/FinderDrawerSearchRow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace quaymark {

namespace {

// The drawer's primary text: the panel's font size, never below 10 points, regular weight.
QFont searchRowFont(double panelFontSize)
{
    QFont font = QApplication::font();
    font.setPointSizeF(std::max(FinderDrawerView::kMinimumFileListFontSize, panelFontSize));
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

FinderDrawerSearchRow::FinderDrawerSearchRow(FinderDrawerView& state, QObject* parent)
    : QObject(parent)
    , m_state(&state)
    , m_field(new DrawerSearchField(QuaymarkL10n::string(QStringLiteral("finder.search"), QStringLiteral("Search Files"))))
{
    m_field->setObjectName(QStringLiteral("finderDrawerSearchField"));
    m_field->setColumnCount(1);
    m_field->installEventFilter(this);
    connect(m_field, &QObject::destroyed, this, [this] { m_field = nullptr; });
    connect(m_field, &DrawerSearchField::textEdited, this, [this](const QString& text) {
        if (m_state)
            m_state->setSearchText(text);
    });
    connect(m_field, &DrawerSearchField::promptHiddenChanged, this, [this](bool hidden) {
        if (m_state)
            m_state->isSearchPromptHidden = hidden;
    });
    connect(m_field, &DrawerSearchField::selectedIndexChanged, this, [this](int index) {
        // Clamped to the results, the highlight follows and the lists redraw.
        if (m_state)
            m_state->moveSearchSelection(index - m_state->selectedSearchIndex);
    });
    connect(m_field, &DrawerSearchField::submitted, this, [this] {
        if (m_state)
            m_state->openSelectedSearchResult();
    });
    connect(m_field, &DrawerSearchField::escapeRequested, this, [this] {
        if (m_state && m_state->closeDrawer)
            m_state->closeDrawer();
    });
    followState();
}

FinderDrawerSearchRow::~FinderDrawerSearchRow()
{
    if (m_field)
        m_field->removeEventFilter(this);
}

QLineEdit* FinderDrawerSearchRow::lineEdit() const
{
    return m_field ? m_field->lineEdit() : nullptr;
}

void FinderDrawerSearchRow::followState()
{
    if (!m_field || !m_state)
        return;
    FinderDrawerView& state = *m_state;
    m_field->setText(state.searchText);
    m_field->setPromptHidden(state.isSearchPromptHidden);
    m_field->setFieldFont(searchRowFont(state.panelFontSize.value()));
    m_field->setSelectedIndex(state.selectedSearchIndex);
    const std::optional<FinderDrawerView::SearchResult> selected = state.selectedSearchResult();
    m_field->setResultCount(int(std::min<qsizetype>(state.searchResultCount(), std::numeric_limits<int>::max())));
    m_field->setSubmitHint(selected ? std::optional<QString>(selected->item.name) : std::nullopt);
}

void FinderDrawerSearchRow::drawerDidShow()
{
    if (!m_field || !m_state)
        return;
    if (m_state->trimmedSearchText().isEmpty()) {
        m_state->isSearchPromptHidden = false;
        m_field->setPromptHidden(false);
    }
    // Once shown the field takes the keys; a query left from before is selected.
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocused(true);
        if (!field->text().trimmed().isEmpty())
            field->lineEdit()->selectAll();
    });
}

bool FinderDrawerSearchRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && m_state && (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        && m_field->isVisible())
        m_state->searchFieldHeight = m_field->height() + kBottomSpacing;
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
