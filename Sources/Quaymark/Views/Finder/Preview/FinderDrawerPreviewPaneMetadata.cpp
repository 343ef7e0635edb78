#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerFormatChipFlowLayout.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewButton.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewLabels.hpp"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QColor previewTagColor(FinderDrawerTagColor color)
{
    switch (color) {
    case FinderDrawerTagColor::gray: return {142, 142, 147};
    case FinderDrawerTagColor::green: return {52, 199, 89};
    case FinderDrawerTagColor::purple: return {175, 82, 222};
    case FinderDrawerTagColor::blue: return {0, 122, 255};
    case FinderDrawerTagColor::yellow: return {255, 204, 0};
    case FinderDrawerTagColor::red: return {255, 59, 48};
    case FinderDrawerTagColor::orange: return {255, 149, 0};
    case FinderDrawerTagColor::secondaryLabel: break;
    }
    return QuaymarkSystemColors::secondaryLabel().resolve();
}

QLabel* previewSecondaryLabel(const QString& text, double size, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(QuaymarkFont::system(size));
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    label->setPalette(colors);
    return label;
}

} // namespace

QColor FinderDrawerPreviewPane::tagColor(const QString& name) const
{
    const int labelNumber = m_inputs.labelNumberForTag ? m_inputs.labelNumberForTag(name) : 0;
    return previewTagColor(FinderDrawerPreviewText::tagColor(name, labelNumber));
}

QWidget* FinderDrawerPreviewPane::tagChip(const QString& name)
{
    auto* chip = new FinderDrawerPreviewChip(name, tagColor(name));
    chip->setObjectName(QStringLiteral("finderPreviewTagChip"));
    chip->setFont(QuaymarkFont::system(secondarySize()));
    return chip;
}

QWidget* FinderDrawerPreviewPane::metadataSections(const FinderDrawerMetadataSnapshot& snapshot)
{
    auto* sections = new QWidget;
    sections->setObjectName(QStringLiteral("finderPreviewSections"));
    auto* layout = new QVBoxLayout(sections);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const FinderDrawerMetadataSection& section : snapshot.sections) {
        auto* block = new QWidget(sections);
        block->setObjectName(QStringLiteral("finderPreviewSection"));
        block->setProperty("sectionID", section.id);
        auto* blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 10, 0, 10);
        blockLayout->setSpacing(8);
        const QString title = section.id == QLatin1String("basic")
            ? QuaymarkL10n::string(QStringLiteral("finder.metadata.basicInfo"), QStringLiteral("Basic Information"))
            : section.title;
        auto* heading = new QLabel(title, block);
        heading->setObjectName(QStringLiteral("finderPreviewSectionTitle"));
        heading->setFont(QuaymarkFont::system(titleSize(), QFont::DemiBold));
        blockLayout->addWidget(heading);
        // The tags are the chips under the name.
        for (const FinderDrawerMetadataRow& row : section.rows)
            if (row.id != QLatin1String("tags"))
                blockLayout->addWidget(metadataRow(row, snapshot));
        layout->addWidget(block);
    }
    return sections;
}

QWidget* FinderDrawerPreviewPane::metadataRow(const FinderDrawerMetadataRow& row, const FinderDrawerMetadataSnapshot& snapshot)
{
    const bool isDefaultApp = row.id == QLatin1String("default-app");
    const bool isLocation = row.id == QLatin1String("location");
    const bool showsEdit = isDefaultApp && snapshot.canChangeDefaultApp;
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("finderPreviewRow"));
    line->setProperty("rowID", row.id);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const Qt::Alignment align = isLocation ? Qt::AlignTop : Qt::AlignVCenter;
    QLabel* label = previewSecondaryLabel(
        isDefaultApp ? QuaymarkL10n::string(QStringLiteral("finder.metadata.defaultApp"), QStringLiteral("Default App")) : row.title,
        secondarySize(), line);
    label->setObjectName(QStringLiteral("finderPreviewRowLabel"));
    label->setWordWrap(true);
    label->setFixedWidth(kMetadataLabelWidth);
    layout->addWidget(label, 0, align);
    if (isLocation) {
        layout->addWidget(locationPath(snapshot.url), 1, align);
        return line;
    }
    auto* value = new FinderDrawerPreviewValueLabel(row.value, 2, line);
    value->setObjectName(QStringLiteral("finderPreviewRowValue"));
    value->setFont(QuaymarkFont::system(secondarySize()));
    if (!showsEdit) {
        layout->addWidget(value, 1, align);
        return line;
    }
    layout->addWidget(value, 0, align);
    const FinderDrawerPreviewItem item{snapshot.id, snapshot.name, snapshot.url, false, snapshot.kind, snapshot.fileSize,
                                       snapshot.modifiedAt, snapshot.tagNames};
    FinderDrawerPreviewButton* edit = inlineIconButton(
        QStringLiteral("square.and.pencil"), QuaymarkL10n::string(QStringLiteral("finder.defaultApp.change"), QStringLiteral("Change Default App")),
        [this, item] { openDefaultAppEditor(item); });
    edit->setObjectName(QStringLiteral("finderPreviewChangeDefaultApp"));
    layout->addWidget(edit, 0, align);
    layout->addStretch(1);
    return line;
}

QWidget* FinderDrawerPreviewPane::locationPath(const QUrl& url)
{
    auto* path = new FinderDrawerPreviewWrappingBox;
    path->setObjectName(QStringLiteral("finderPreviewLocationPath"));
    auto* flow = new FinderDrawerFormatChipFlowLayout(4, path);
    const QList<QUrl> components = FinderDrawerPreviewText::locationComponents(url);
    const QColor tertiary = QuaymarkThemeColors::tertiaryText().resolve();
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QUrl folder = components.at(i);
        auto* part = new QWidget(path);
        auto* partLayout = new QHBoxLayout(part);
        partLayout->setContentsMargins(0, 0, 0, 0);
        partLayout->setSpacing(4);
        if (i > 0) {
            auto* chevron = new QLabel(part);
            chevron->setObjectName(QStringLiteral("finderPreviewPathChevron"));
            chevron->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("chevron.right"), 8, tertiary, devicePixelRatioF()));
            partLayout->addWidget(chevron, 0, Qt::AlignVCenter);
        }
        auto* button = new QPushButton(FinderDrawerPreviewText::componentDisplayName(folder), part);
        button->setObjectName(QStringLiteral("finderPreviewPathFolder"));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(QuaymarkFont::system(secondarySize()));
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
        button->setToolTip(QDir::cleanPath(folder.toLocalFile()));
        button->setEnabled(bool(m_inputs.openFolder));
        connect(button, &QPushButton::clicked, this, [this, folder] {
            if (m_inputs.openFolder)
                m_inputs.openFolder(folder);
        });
        partLayout->addWidget(button, 0, Qt::AlignVCenter);
        flow->addWidget(part);
    }
    // Copy and reveal stay together on one line.
    auto* tail = new QWidget(path);
    auto* tailLayout = new QHBoxLayout(tail);
    tailLayout->setContentsMargins(0, 0, 0, 0);
    tailLayout->setSpacing(2);
    const QString itemPath = QDir::cleanPath(url.toLocalFile());
    const bool copied = m_state->copiedPathID == itemPath;
    FinderDrawerPreviewButton* copy = inlineIconButton(
        copied ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("copy"),
        copied ? QuaymarkL10n::string(QStringLiteral("common.copied"), QStringLiteral("Copied"))
               : QuaymarkL10n::string(QStringLiteral("common.copyPath"), QStringLiteral("Copy Path")),
        [this, url, itemPath] {
            if (m_inputs.copyPaths)
                m_inputs.copyPaths({url});
            m_state->markCopied(itemPath);
        });
    copy->setObjectName(QStringLiteral("finderPreviewCopyPath"));
    tailLayout->addWidget(copy);
    FinderDrawerPreviewButton* reveal = inlineIconButton(
        QStringLiteral("arrow.up.forward.square"), QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")),
        [this, url] {
            if (m_inputs.revealItems)
                m_inputs.revealItems({url});
        });
    reveal->setObjectName(QStringLiteral("finderPreviewReveal"));
    tailLayout->addWidget(reveal);
    flow->addWidget(tail);
    return path;
}

} // namespace quaymark
