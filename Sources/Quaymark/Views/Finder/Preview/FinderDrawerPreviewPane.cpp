#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Finder/FileList/FinderDrawerRenameTextField.hpp"
#include "Views/Finder/Preview/FinderDrawerFileName.hpp"
#include "Views/Finder/Preview/FinderDrawerFileNameLayout.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewButton.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewLabels.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quaymark {

namespace {

constexpr int kPreviewPictureMinimumHeight = 180;
constexpr int kPreviewPictureMaximumHeight = 220;
constexpr QSize kPreviewPicturePreferredSize(296, 200);

QVBoxLayout* previewColumn(QWidget* owner, int spacing, QMargins margins = {})
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

} // namespace

FinderDrawerPreviewPane::FinderDrawerPreviewPane(Inputs inputs, FinderDrawerPreviewPaneState::Environment environment,
                                                 QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_state(new FinderDrawerPreviewPaneState(std::move(environment), this))
{
    setObjectName(QStringLiteral("finderPreviewPane"));
    m_root = previewColumn(this, 0);
    connect(m_state, &FinderDrawerPreviewPaneState::changed, this, &FinderDrawerPreviewPane::scheduleRebuild);
    connect(m_state, &FinderDrawerPreviewPaneState::renameFocusRequested, this, &FinderDrawerPreviewPane::takeRenameFocus);
    rebuild();
}

FinderDrawerPreviewPane::~FinderDrawerPreviewPane() = default;

QLineEdit* FinderDrawerPreviewPane::renameField() const
{
    return m_renameField;
}

void FinderDrawerPreviewPane::setSelection(const FinderDrawerSelection& selection)
{
    m_state->setSelection(selection);
}

FinderDrawerSelection FinderDrawerPreviewPane::selectionFor(const QList<QUrl>& selected, const QList<FinderDrawerFileItem>& shown)
{
    Items items;
    for (const QUrl& url : selected) {
        const auto found = std::find_if(shown.begin(), shown.end(), [&url](const FinderDrawerFileItem& item) { return item.url == url; });
        if (found != shown.end())
            items.append(FinderDrawerPreviewText::previewItem(*found));
    }
    return FinderDrawerSelection::of(std::move(items));
}

void FinderDrawerPreviewPane::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // Skipped when a rebuild ran meanwhile (the rename focus rebuilds at once).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rebuildQueued)
                rebuild();
        },
        Qt::QueuedConnection);
}

void FinderDrawerPreviewPane::rebuild()
{
    m_rebuildQueued = false;
    // The old field's loss of focus is no commit.
    if (m_renameField)
        m_renameField->blockSignals(true);
    const bool renameHadFocus = m_renameField && m_renameField->hasFocus();
    const int selectionStart = m_renameField ? m_renameField->selectionStart() : -1;
    const int selectionLength = m_renameField ? int(m_renameField->selectedText().size()) : 0;
    const int cursor = m_renameField ? m_renameField->cursorPosition() : 0;
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // The picture is kept out of the old content: shown again for the same file, it keeps its image.
    if (m_picture) {
        m_picture->hide();
        m_picture->setParent(this);
    }
    // The old content goes later: a rebuild may run inside one of its buttons' signals.
    if (m_scroll) {
        m_root->removeWidget(m_scroll);
        m_scroll->hide();
        m_scroll->deleteLater();
        m_scroll = nullptr;
    }
    m_renameField = nullptr;
    const FinderDrawerSelection& selection = m_state->selection();
    const FinderDrawerPreviewItem* single = selection.singleItem();
    if (m_picture && (!single || single->url != m_picture->url()))
        delete m_picture.data();
    if (selection.isNone())
        return; // blank: nothing to scroll, no load
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("finderPreviewScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new FinderDrawerPreviewWrappingBox;
    content->setObjectName(QStringLiteral("finderPreviewContent"));
    content->setAutoFillBackground(false);
    QVBoxLayout* stack = previewColumn(content, 14, QMargins(14, 14, 14, 14));
    if (const FinderDrawerPreviewItem* item = selection.singleItem())
        stack->addWidget(singlePreview(*item));
    else if (const Items* items = selection.multipleItems())
        stack->addWidget(multiplePreview(*items));
    stack->addStretch(1);
    m_scroll->setWidget(content);
    m_root->addWidget(m_scroll);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // A rebuild while renaming keeps the field's focus, cursor and selection.
    if (m_renameField && renameHadFocus) {
        m_renameField->setFocus();
        if (selectionStart >= 0 && selectionLength > 0)
            m_renameField->setSelection(selectionStart, selectionLength);
        else
            m_renameField->setCursorPosition(cursor);
    }
}

QWidget* FinderDrawerPreviewPane::singlePreview(const FinderDrawerPreviewItem& item)
{
    // Never the previous item's metadata: a stored snapshot of another URL gives way to the base one.
    const FinderDrawerMetadataSnapshot snapshot = m_state->shownSnapshot(item);
    auto* preview = new QWidget;
    preview->setObjectName(QStringLiteral("finderPreviewSingle"));
    QVBoxLayout* layout = previewColumn(preview, 16);
    layout->addWidget(titleBlock(item, snapshot));
    auto* actions = new QWidget(preview);
    QVBoxLayout* actionsLayout = previewColumn(actions, 0, QMargins(0, 8, 0, 0));
    actionsLayout->addWidget(singleActions(item));
    layout->addWidget(actions);
    if (m_state->metadataErrorText) {
        auto* error = new QLabel(*m_state->metadataErrorText, preview);
        error->setObjectName(QStringLiteral("finderPreviewMetadataError"));
        error->setFont(QuaymarkFont::system(secondarySize()));
        error->setWordWrap(true);
        QPalette palette = error->palette();
        palette.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
        error->setPalette(palette);
        layout->addWidget(error);
    }
    layout->addWidget(metadataSections(snapshot));
    return preview;
}

QWidget* FinderDrawerPreviewPane::multiplePreview(const Items& items)
{
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("finderPreviewMultiple"));
    auto* areaLayout = new QHBoxLayout(area);
    areaLayout->setContentsMargins(0, 18, 0, 0);
    areaLayout->setSpacing(0);
    auto* column = new QWidget(area);
    column->setObjectName(QStringLiteral("finderPreviewMultipleColumn"));
    column->setMaximumWidth(kMultiplePreviewMaximumWidth);
    QVBoxLayout* layout = previewColumn(column, 14);
    auto* stackRow = new QWidget(column);
    auto* stackLayout = new QHBoxLayout(stackRow);
    stackLayout->setContentsMargins(0, 0, 0, 4);
    // The cards' pictures come from the program's thumbnails.
    auto* stack = new FinderDrawerMultiSelectionThumbnailStack(items, QSizeF(kStackSize), QSizeF(kStackThumbnailSize), stackRow,
                                                              m_inputs.thumbnails);
    stack->setObjectName(QStringLiteral("finderPreviewThumbnailStack"));
    stack->setFixedSize(kStackSize);
    stackLayout->addWidget(stack, 0, Qt::AlignHCenter);
    layout->addWidget(stackRow);

    auto* lines = new QWidget(column);
    QVBoxLayout* linesLayout = previewColumn(lines, 4);
    auto* count = new QLabel(QuaymarkL10n::format(QStringLiteral("finder.preview.selected"), QStringLiteral("%d items selected"),
                                                  items.size()),
                             lines);
    count->setObjectName(QStringLiteral("finderPreviewCount"));
    count->setFont(QuaymarkFont::system(titleSize(), QFont::DemiBold));
    linesLayout->addWidget(count);
    auto* summary = new FinderDrawerPreviewValueLabel(
        FinderDrawerPreviewText::multipleSelectionSummary(items, m_state->multipleSelectionSizeState), 1, lines);
    summary->setObjectName(QStringLiteral("finderPreviewSummary"));
    summary->setFont(QuaymarkFont::system(secondarySize()));
    summary->setColor(QuaymarkThemeColors::secondaryText().resolve());
    linesLayout->addWidget(summary);
    layout->addWidget(lines);

    if (m_inputs.canCreateFolderWithSelectedItems && m_inputs.canCreateFolderWithSelectedItems(items)) {
        FinderDrawerPreviewButton* newFolder = actionButton(
            QuaymarkL10n::string(QStringLiteral("finder.newFolderWithSelection"), QStringLiteral("New Folder with Selection")),
            QStringLiteral("folder.badge.plus"), false, true, false, [this, items] {
                if (m_inputs.createFolderWithSelectedItems)
                    m_inputs.createFolderWithSelectedItems(items);
            });
        newFolder->setObjectName(QStringLiteral("finderPreviewNewFolderWithSelection"));
        layout->addWidget(newFolder, 0, Qt::AlignLeft);
    }
    layout->addWidget(secondaryActionsFor(items));
    areaLayout->addWidget(column, 1, Qt::AlignTop | Qt::AlignLeft);
    return area;
}

QWidget* FinderDrawerPreviewPane::picture(const FinderDrawerPreviewItem& item)
{
    if (m_picture && m_picture->url() == item.url)
        return m_picture;
    auto* picture = new FinderDrawerThumbnailView(item.url, true, nullptr, m_inputs.thumbnails);
    m_picture = picture;
    picture->setObjectName(QStringLiteral("finderPreviewPicture"));
    picture->setMinimumHeight(kPreviewPictureMinimumHeight);
    picture->setMaximumHeight(kPreviewPictureMaximumHeight);
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    picture->setPreferredSize(kPreviewPicturePreferredSize);
    return picture;
}

QWidget* FinderDrawerPreviewPane::titleBlock(const FinderDrawerPreviewItem& item, const FinderDrawerMetadataSnapshot& snapshot)
{
    const QStringList tags = FinderDrawerPreviewText::cleanFinderTags(snapshot.tagNames);
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("finderPreviewTitleBlock"));
    QVBoxLayout* layout = previewColumn(block, 12);
    QWidget* shownPicture = picture(item);
    layout->addWidget(shownPicture);
    shownPicture->show(); // a kept picture was hidden while out of the content
    auto* texts = new QWidget(block);
    QVBoxLayout* textsLayout = previewColumn(texts, 10);

    auto* nameRow = new QWidget(texts);
    nameRow->setObjectName(QStringLiteral("finderPreviewNameRow"));
    QWidget* actions = fileNameActions(item, snapshot);
    if (m_state->isEditingName(item)) {
        auto* nameLayout = new QHBoxLayout(nameRow);
        nameLayout->setContentsMargins(0, 0, 0, 0);
        nameLayout->setSpacing(6);
        // Made with the token last acted on: it takes the focus for the next one only.
        auto* field = new FinderDrawerRenameTextField(m_renameFocusTokenSeen, nameRow);
        field->setText(m_state->draftName);
        field->setObjectName(QString::fromLatin1(FinderDrawerRenameTextField::previewIdentifier));
        field->setFont(FinderDrawerFileName::nameFont(titleSize()));
        field->setMinimumHeight(28);
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { m_state->draftName = text; });
        // Return commits, and so does the end of editing: the second finds the rename over.
        connect(field, &FinderDrawerRenameTextField::commitRequested, this, [this, item] { commitRename(item); });
        connect(field, &FinderDrawerRenameTextField::cancelRequested, this, [this] { m_state->cancelRename(); });
        m_renameField = field;
        nameLayout->addWidget(field, 1);
        nameLayout->addWidget(actions, 0, Qt::AlignVCenter);
    } else {
        auto* name = new FinderDrawerFileName(displayedFileName(snapshot.name), titleSize());
        name->setObjectName(QStringLiteral("finderPreviewName"));
        connect(name, &FinderDrawerFileName::clicked, this, [this, item, snapshot] { m_state->startRename(item, snapshot); });
        new FinderDrawerFileNameLayout(name, actions, nameRow);
    }
    textsLayout->addWidget(nameRow);

    if (!tags.isEmpty()) {
        auto* tagRow = new QWidget(texts);
        tagRow->setObjectName(QStringLiteral("finderPreviewTags"));
        auto* tagLayout = new QHBoxLayout(tagRow);
        tagLayout->setContentsMargins(0, 0, 0, 0);
        tagLayout->setSpacing(6);
        for (const QString& tag : tags) {
            QWidget* chip = tagChip(tag);
            chip->setParent(tagRow);
            chip->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.tags.edit"), QStringLiteral("Edit Tags")));
            auto* press = qobject_cast<FinderDrawerPreviewChip*>(chip);
            // Any chip opens the tag menu with all the item's tags.
            connect(press, &FinderDrawerPreviewChip::clicked, this, [this, item, tags] {
                if (m_inputs.showTagMenu)
                    m_inputs.showTagMenu(item, tags);
            });
            tagLayout->addWidget(chip);
        }
        tagLayout->addStretch(1);
        textsLayout->addWidget(tagRow);
    }
    layout->addWidget(texts);
    return block;
}

QWidget* FinderDrawerPreviewPane::fileNameActions(const FinderDrawerPreviewItem& item, const FinderDrawerMetadataSnapshot& snapshot)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const bool editing = m_state->isEditingName(item);
    FinderDrawerPreviewButton* rename = inlineIconButton(
        editing ? QStringLiteral("checkmark") : QStringLiteral("pencil"),
        editing ? QuaymarkL10n::string(QStringLiteral("common.finishEditing"), QStringLiteral("Finish Editing"))
                : QuaymarkL10n::string(QStringLiteral("common.rename"), QStringLiteral("Rename")),
        [this, item, snapshot] {
            // Decided at the press, from the rename mode then.
            if (m_state->isEditingName(item))
                commitRename(item);
            else
                m_state->startRename(item, snapshot);
        });
    rename->setObjectName(QStringLiteral("finderPreviewRenameButton"));
    layout->addWidget(rename);
    const QStringList tags = FinderDrawerPreviewText::cleanFinderTags(snapshot.tagNames);
    FinderDrawerPreviewButton* setTags =
        inlineIconButton(QStringLiteral("tag"), QuaymarkL10n::string(QStringLiteral("finder.tags.set"), QStringLiteral("Set Tags")),
                         [this, item, tags] {
                             if (m_inputs.showTagMenu)
                                 m_inputs.showTagMenu(item, tags);
                         });
    setTags->setObjectName(QStringLiteral("finderPreviewSetTagsButton"));
    layout->addWidget(setTags);
    return row;
}

void FinderDrawerPreviewPane::commitRename(const FinderDrawerPreviewItem& item)
{
    if (m_renameField && m_state->isEditingName(item))
        m_state->draftName = m_renameField->text();
    if (const std::optional<QString> newName = m_state->commitRename(item); newName && m_inputs.renameItem)
        m_inputs.renameItem(item, *newName);
}

void FinderDrawerPreviewPane::takeRenameFocus()
{
    // The field may still be waiting for its rebuild.
    if (m_rebuildQueued)
        rebuild();
    m_renameFocusTokenSeen = m_state->renameFocusToken;
    if (auto* field = qobject_cast<FinderDrawerRenameTextField*>(m_renameField.data()))
        field->setFocusToken(m_renameFocusTokenSeen);
}

} // namespace quaymark
