#include "Views/Shortcuts/ShortcutEditorWindow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Shortcuts/ShortcutEditorCommit.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkInputChrome.hpp"
#include "Views/Shortcuts/ShortcutEditorIconControls.hpp"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

void makePlainField(QLineEdit* field)
{
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setTextMargins(9, 0, 9, 0);
    field->setFont(QuaymarkFont::system(13));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
}

QFrame* divider(QWidget* parent, Qt::Orientation orientation)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 60);"));
    return line;
}

} // namespace

ShortcutEditorWindow::ShortcutEditorWindow(Environment environment, const ShortcutEditorSession& session, QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment)), m_draft(session)
{
    setObjectName(QStringLiteral("ShortcutEditorWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 14);
    layout->setSpacing(0);
    layout->addWidget(makeTitleRow());
    layout->addWidget(divider(this, Qt::Horizontal));

    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(12);

    m_name = new QLineEdit(m_draft.title, form);
    m_name->setObjectName(QStringLiteral("shortcutEditorName"));
    makePlainField(m_name);
    m_name->setPlaceholderText(m_draft.isNew ? QuaymarkL10n::string("shortcuts.empty.title", "Not Set")
                                             : QuaymarkL10n::string("shortcutEditor.name", "Name"));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        changeDraft([&](ShortcutEditorDraft& draft) { draft.title = text; });
    });
    auto* nameChrome = new QuaymarkInputChrome(m_name, 7, form);
    nameChrome->setFixedHeight(32);
    column->addWidget(makeFormRow(QuaymarkL10n::string("shortcutEditor.name", "Name"), nameChrome));
    column->addWidget(makeFormRow(QuaymarkL10n::string("shortcutEditor.target", "Target"), makeTargetField()));

    m_icons = new ShortcutEditorIconControls(form);
    column->addWidget(m_icons);

    m_uncommon = new QCheckBox(QuaymarkL10n::string("shortcutEditor.moveToMore", "Move to More Links"), form);
    m_uncommon->setObjectName(QStringLiteral("shortcutEditorMoveToMore"));
    m_uncommon->setToolTip(QuaymarkL10n::string("shortcutEditor.moveToMore.help",
                                                "Hide this link from the main panel and keep it under More Links in Quick Apps"));
    m_uncommon->setChecked(m_draft.isUncommon);
    m_uncommon->setFocusPolicy(Qt::TabFocus);
    connect(m_uncommon, &QCheckBox::toggled, this, [this](bool on) {
        changeDraft([on](ShortcutEditorDraft& draft) { draft.isUncommon = on; });
    });
    column->addWidget(makeFormRow(QuaymarkL10n::string("shortcutEditor.status", "Status"), m_uncommon));
    layout->addWidget(form);
    layout->addStretch(1);
    layout->addWidget(makeButtonRow());

    connectIconControls();
    showDraft();
}

QString ShortcutEditorWindow::editorTitle() const
{
    return m_draft.isNew ? QuaymarkL10n::string("shortcutEditor.new", "New Shortcut")
                         : QuaymarkL10n::string("shortcutEditor.edit", "Edit Shortcut");
}

QWidget* ShortcutEditorWindow::makeTitleRow()
{
    auto* row = new QWidget(this);
    row->setMinimumHeight(36);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    line->addStretch(1);
    m_titleIcon = new ShortcutEditorIconView(18, 3.6, m_draft.isNew ? 11 : 15, row);
    m_titleIcon->setObjectName(QStringLiteral("shortcutEditorTitleIcon"));
    line->addWidget(m_titleIcon, 0, Qt::AlignVCenter);
    auto* title = new QLabel(editorTitle(), row);
    title->setObjectName(QStringLiteral("shortcutEditorTitle"));
    title->setFont(QuaymarkFont::system(13, QFont::DemiBold));
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return row;
}

QWidget* ShortcutEditorWindow::makeFormRow(const QString& label, QWidget* content)
{
    auto* row = new QWidget(content->parentWidget());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    auto* title = new QLabel(label, row);
    title->setFont(QuaymarkFont::system(14));
    title->setFixedWidth(42);
    line->addWidget(title, 0, Qt::AlignVCenter);
    content->setParent(row);
    line->addWidget(content, 1, Qt::AlignVCenter);
    return row;
}

QWidget* ShortcutEditorWindow::makeTargetField()
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    m_target = new QLineEdit(m_draft.value, row);
    m_target->setObjectName(QStringLiteral("shortcutEditorTarget"));
    makePlainField(m_target);
    m_target->setPlaceholderText(QuaymarkL10n::string("shortcutEditor.target.placeholder", "Website, app, folder, file, and more"));
    m_target->setFixedHeight(32);
    connect(m_target, &QLineEdit::textEdited, this, [this](const QString& text) {
        changeDraft([&](ShortcutEditorDraft& draft) { draft.setTarget(text, m_environment.naming); });
    });
    auto* bar = divider(row, Qt::Vertical);
    bar->setFixedHeight(32);
    line->addWidget(bar);
    m_choose = new QPushButton(row);
    m_choose->setObjectName(QStringLiteral("shortcutEditorChooseTarget"));
    m_choose->setFlat(true);
    m_choose->setAutoDefault(false);
    m_choose->setFocusPolicy(Qt::TabFocus);
    m_choose->setFixedSize(36, 32);
    if (QuaymarkIcons::image(QStringLiteral("folder"), 15))
        m_choose->setIcon(QuaymarkIcons::icon(QStringLiteral("folder"), 15, palette().color(QPalette::WindowText)));
    else
        m_choose->setText(QStringLiteral("\u2026"));
    m_choose->setToolTip(QuaymarkL10n::string("shortcutEditor.target.choose", "Choose an app, file, or folder"));
    m_choose->setCursor(Qt::PointingHandCursor);
    connect(m_choose, &QPushButton::clicked, this, &ShortcutEditorWindow::chooseShortcutTarget);
    line->addWidget(m_choose);
    // The chrome follows the text field's focus and frames the chooser with it.
    auto* chrome = new QuaymarkInputChrome(m_target, 7, this);
    chrome->setFixedHeight(32);
    chrome->layout()->removeWidget(m_target);
    line->insertWidget(0, m_target, 1);
    chrome->layout()->addWidget(row);
    return chrome;
}

QWidget* ShortcutEditorWindow::makeButtonRow()
{
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    if (m_draft.isNew) {
        auto* hint = new QWidget(row);
        auto* hintLine = new QHBoxLayout(hint);
        hintLine->setContentsMargins(0, 0, 0, 0);
        hintLine->setSpacing(5);
        QColor secondary = palette().color(QPalette::WindowText);
        secondary.setAlphaF(0.55f);
        auto* mark = new QLabel(hint);
        if (QuaymarkIcons::image(QStringLiteral("exclamationmark.circle"), 12))
            mark->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("exclamationmark.circle"), 12, secondary, devicePixelRatioF()));
        hintLine->addWidget(mark);
        auto* text = new QLabel(QuaymarkL10n::string("shortcutEditor.tip", "Right-click a browser tab to add a shortcut."), hint);
        text->setObjectName(QStringLiteral("shortcutEditorTip"));
        text->setFont(QuaymarkFont::system(12));
        QPalette textPalette = text->palette();
        textPalette.setColor(QPalette::WindowText, secondary);
        text->setPalette(textPalette);
        hintLine->addWidget(text);
        line->addWidget(hint);
    } else {
        m_delete = new QPushButton(QuaymarkL10n::string("common.delete", "Delete"), row);
        m_delete->setObjectName(QStringLiteral("shortcutEditorDelete"));
        m_delete->setFlat(true);
        m_delete->setAutoDefault(false);
        m_delete->setStyleSheet(QStringLiteral("QPushButton { color: #FF3B30; }"));
        connect(m_delete, &QPushButton::clicked, this, &ShortcutEditorWindow::deleteShortcut);
        line->addWidget(m_delete);
    }
    line->addStretch(1);
    m_cancel = new QPushButton(QuaymarkL10n::string("common.cancel", "Cancel"), row);
    m_cancel->setObjectName(QStringLiteral("shortcutEditorCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ShortcutEditorWindow::closeWindow);
    line->addWidget(m_cancel);
    m_done = new QPushButton(QuaymarkL10n::string("common.done", "Done"), row);
    m_done->setObjectName(QStringLiteral("shortcutEditorDone"));
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &ShortcutEditorWindow::commitEditing);
    line->addWidget(m_done);
    return row;
}

void ShortcutEditorWindow::connectIconControls()
{
    connect(m_icons, &ShortcutEditorIconControls::chooseImageRequested, this, &ShortcutEditorWindow::chooseIconImage);
    connect(m_icons, &ShortcutEditorIconControls::textIconRequested, this, [this] {
        changeDraft([](ShortcutEditorDraft& draft) { draft.setIconStyle(ShortcutIconStyle::text); });
        m_icons->textField()->setFocus(Qt::OtherFocusReason);
    });
    connect(m_icons, &ShortcutEditorIconControls::defaultIconRequested, this, [this] {
        changeDraft([](ShortcutEditorDraft& draft) { draft.setIconStyle(ShortcutIconStyle::automatic); });
    });
    connect(m_icons, &ShortcutEditorIconControls::iconSearchRequested, this, [this] {
        const QUrl url = ShortcutEditorIconControls::iconSearchURL();
        if (url.isValid() && m_environment.openURL)
            m_environment.openURL(url);
    });
    connect(m_icons, &ShortcutEditorIconControls::iconTextEdited, this, [this](const QString& text) {
        changeDraft([&](ShortcutEditorDraft& draft) { draft.iconText = text; });
    });
    connect(m_icons, &ShortcutEditorIconControls::iconTextFocusLeft, this, [this] {
        changeDraft([](ShortcutEditorDraft& draft) { draft.normalizeIconText(); });
    });
    connect(m_icons, &ShortcutEditorIconControls::colorChosen, this, [this](const QString& color) {
        changeDraft([&](ShortcutEditorDraft& draft) { draft.iconColor = color; });
    });
    connect(m_icons, &ShortcutEditorIconControls::imageChanged, this, &ShortcutEditorWindow::refreshTitleIcon);
}

void ShortcutEditorWindow::changeDraft(const std::function<void(ShortcutEditorDraft&)>& change)
{
    ShortcutEditorDraft copy = m_draft;
    change(copy);
    if (copy == m_draft)
        return;
    m_draft = std::move(copy);
    showDraft();
}

void ShortcutEditorWindow::showDraft()
{
    if (m_name->text() != m_draft.title)
        m_name->setText(m_draft.title);
    if (m_target->text() != m_draft.value)
        m_target->setText(m_draft.value);
    if (m_uncommon->isChecked() != m_draft.isUncommon)
        m_uncommon->setChecked(m_draft.isUncommon);
    m_done->setEnabled(m_draft.canCommit());
    m_icons->setDraft(m_draft);
    refreshTitleIcon();
}

void ShortcutEditorWindow::refreshTitleIcon()
{
    const ShortcutEditorIconLook look{m_icons->draftImage(), ShortcutEditorIconLook::fallbackSymbolFor(m_draft.value), true};
    if (m_draft.isNew)
        m_titleIcon->setLook({std::nullopt, QStringLiteral("square.grid.3x2.fill"), true}, true);
    else
        m_titleIcon->setLook(look, !look.image);
}

void ShortcutEditorWindow::chooseShortcutTarget()
{
    if (!m_environment.presentOpenPanel)
        return;
    auto* dialog = new QFileDialog();
    dialog->setWindowTitle(QuaymarkL10n::string("systemPanel.chooseShortcutTarget.title", "Choose Shortcut Target"));
    // One item, a file or a folder; a desktop entry is a file like any other.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_environment.presentOpenPanel(dialog, [self = QPointer(this)](const QString& path) {
        if (!self)
            return;
        self->changeDraft([&](ShortcutEditorDraft& draft) { draft.setTarget(path, self->m_environment.naming); });
    });
}

void ShortcutEditorWindow::chooseIconImage()
{
    if (!m_environment.presentOpenPanel)
        return;
    auto* dialog = new QFileDialog();
    dialog->setWindowTitle(QuaymarkL10n::string("systemPanel.chooseShortcutIcon.title", "Choose Shortcut Icon"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setMimeTypeFilters({QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/svg+xml"),
                                QStringLiteral("image/webp"), QStringLiteral("image/gif"), QStringLiteral("image/bmp"),
                                QStringLiteral("image/x-icon")});
    m_environment.presentOpenPanel(dialog, [self = QPointer(this)](const QString& path) {
        if (!self)
            return;
        self->changeDraft([&](ShortcutEditorDraft& draft) {
            draft.iconImagePath = path;
            draft.iconStyle = ShortcutIconStyle::custom;
        });
    });
}

void ShortcutEditorWindow::commitEditing()
{
    if (!m_draft.canCommit())
        return;
    if (m_environment.state)
        (void)ShortcutEditorCommit::commit(*m_environment.state, m_draft, m_environment.naming, m_environment.icons);
    closeWindow();
}

void ShortcutEditorWindow::deleteShortcut()
{
    if (m_environment.state)
        ShortcutEditorCommit::remove(*m_environment.state, m_draft.id, m_environment.removed);
    closeWindow();
}

void ShortcutEditorWindow::closeWindow()
{
    if (m_environment.close)
        m_environment.close();
}

void ShortcutEditorWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        closeWindow();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (m_done->isEnabled())
            commitEditing();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace quaymark
