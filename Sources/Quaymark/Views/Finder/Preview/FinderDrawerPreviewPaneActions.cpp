#include "Views/Finder/Preview/FinderDrawerPreviewPane.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewButton.hpp"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace quaymark {

FinderDrawerPreviewButton* FinderDrawerPreviewPane::actionButton(const QString& title, const QString& symbol, bool destructive,
                                                                 bool primary, bool iconOnly, std::function<void()> action)
{
    using Kind = FinderDrawerPreviewButton::Kind;
    const Kind kind = iconOnly ? Kind::iconOnlyAction : primary ? Kind::primaryAction : Kind::action;
    auto* button = new FinderDrawerPreviewButton(kind, title, symbol, secondarySize());
    button->setDestructive(destructive);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

FinderDrawerPreviewButton* FinderDrawerPreviewPane::inlineIconButton(const QString& symbol, const QString& help,
                                                                     std::function<void()> action)
{
    auto* button = new FinderDrawerPreviewButton(FinderDrawerPreviewButton::Kind::inlineIcon, help, symbol, 13);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

QWidget* FinderDrawerPreviewPane::secondaryActions(std::function<void(QWidget*)> share, std::function<void()> duplicate,
                                                   std::function<void()> move, std::function<void()> trash)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("finderPreviewSecondaryActions"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    FinderDrawerPreviewButton* duplicateButton =
        actionButton(QuaymarkL10n::string(QStringLiteral("finder.duplicate"), QStringLiteral("Duplicate")), QStringLiteral("doc.on.doc"),
                     false, false, false, std::move(duplicate));
    duplicateButton->setObjectName(QStringLiteral("finderPreviewDuplicate"));
    FinderDrawerPreviewButton* moveButton = actionButton(QuaymarkL10n::string(QStringLiteral("finder.moveTo"), QStringLiteral("Move To")),
                                                         QStringLiteral("folder"), false, false, false, std::move(move));
    moveButton->setObjectName(QStringLiteral("finderPreviewMoveTo"));
    // Share: the icon alone, handing its own button over as the menu's anchor.
    const QString shareTitle = QuaymarkL10n::string(QStringLiteral("common.share"), QStringLiteral("Share"));
    auto* shareButton =
        new FinderDrawerPreviewButton(FinderDrawerPreviewButton::Kind::iconOnlyAction, shareTitle, QStringLiteral("square.and.arrow.up"),
                                      secondarySize(), row);
    shareButton->setObjectName(QStringLiteral("finderPreviewShare"));
    connect(shareButton, &QAbstractButton::clicked, this, [share = std::move(share), anchor = QPointer<QWidget>(shareButton)] {
        share(anchor.data());
    });
    FinderDrawerPreviewButton* trashButton = actionButton(QuaymarkL10n::string(QStringLiteral("trash.title"), QStringLiteral("Trash")),
                                                          QStringLiteral("trash"), true, false, true, std::move(trash));
    trashButton->setObjectName(QStringLiteral("finderPreviewTrash"));
    for (QWidget* button : {static_cast<QWidget*>(duplicateButton), static_cast<QWidget*>(moveButton),
                            static_cast<QWidget*>(shareButton), static_cast<QWidget*>(trashButton)})
        layout->addWidget(button, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* FinderDrawerPreviewPane::secondaryActionsFor(const Items& items)
{
    QList<QUrl> urls;
    for (const FinderDrawerPreviewItem& item : items)
        urls.append(item.url);
    return secondaryActions(
        [this, urls](QWidget* anchor) {
            if (m_inputs.shareItems)
                m_inputs.shareItems(urls, anchor);
        },
        [this, urls] {
            if (m_inputs.duplicateItems)
                m_inputs.duplicateItems(urls);
        },
        [this, urls] {
            if (m_inputs.moveItems)
                m_inputs.moveItems(urls);
        },
        [this, items] {
            if (m_inputs.trashItems)
                m_inputs.trashItems(items);
        });
}

QWidget* FinderDrawerPreviewPane::singleActions(const FinderDrawerPreviewItem& item)
{
    auto* actions = new QWidget;
    auto* layout = new QVBoxLayout(actions);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* openRow = new QWidget(actions);
    auto* openLayout = new QHBoxLayout(openRow);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->setSpacing(8);
    openLayout->addWidget(openSplitButton(item));
    openLayout->addStretch(1);
    layout->addWidget(openRow);
    layout->addWidget(secondaryActionsFor({item}));
    return actions;
}

QWidget* FinderDrawerPreviewPane::openSplitButton(const FinderDrawerPreviewItem& item)
{
    auto* split = new QWidget;
    split->setObjectName(QStringLiteral("finderPreviewOpenSplit"));
    split->setFixedHeight(30);
    split->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(split);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1); // the gap between the two halves
    auto* open = new FinderDrawerPreviewButton(FinderDrawerPreviewButton::Kind::splitMain,
                                               QuaymarkL10n::string(QStringLiteral("common.open"), QStringLiteral("Open")),
                                               QStringLiteral("arrow.up.forward.square"), secondarySize(), split);
    open->setObjectName(QStringLiteral("finderPreviewOpen"));
    connect(open, &QAbstractButton::clicked, this, [this, url = item.url] {
        if (m_inputs.openItems)
            m_inputs.openItems({url});
    });
    auto* menu = new FinderDrawerPreviewButton(FinderDrawerPreviewButton::Kind::splitMenu,
                                               QuaymarkL10n::string(QStringLiteral("finder.openWith"), QStringLiteral("Open With")),
                                               QStringLiteral("chevron.down"), 10, split);
    menu->setObjectName(QStringLiteral("finderPreviewOpenWith"));
    connect(menu, &QAbstractButton::clicked, this, [this, item, anchor = QPointer<QWidget>(menu)] { showOpenWithMenu(item, anchor); });
    layout->addWidget(open);
    layout->addWidget(menu);
    return split;
}

void FinderDrawerPreviewPane::showOpenWithMenu(const FinderDrawerPreviewItem& item, QWidget* anchor)
{
    const quint64 generation = ++m_openWithGeneration;
    QPointer<FinderDrawerPreviewPane> self(this);
    QPointer<QWidget> at(anchor);
    auto lookup = m_inputs.openWithApps;
    auto iconName = m_inputs.applicationIconName;
    // Desktop entries are read off the main thread; the menu shows when they are in, for the same press.
    SerialQueue::runConcurrently([self, at, item, generation, lookup, iconName] {
        QList<FinderDrawerOpenWithApp> apps = lookup ? lookup(item.url) : QList<FinderDrawerOpenWithApp>();
        QStringList icons;
        for (const FinderDrawerOpenWithApp& app : apps)
            icons.append(iconName ? iconName(app.appURL) : QString());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, at, item, generation, apps = std::move(apps), icons = std::move(icons)] {
                if (!self || self->m_openWithGeneration != generation)
                    return;
                const FinderDrawerPreviewItem* shown = self->m_state->selection().singleItem();
                if (!shown || shown->id != item.id)
                    return;
                if (self->m_openWithMenu)
                    self->m_openWithMenu->deleteLater();
                QMenu* menu = self->makeOpenWithMenu(item, apps, self, icons);
                self->m_openWithMenu = menu;
                connect(menu, &QMenu::aboutToHide, menu, [menu] { menu->deleteLater(); });
                if (at)
                    menu->popup(at->mapToGlobal(QPoint(0, at->height() + 4)));
                else
                    menu->popup(QCursor::pos());
                Q_EMIT self->openWithMenuShown(menu);
            },
            Qt::QueuedConnection);
    });
}

QMenu* FinderDrawerPreviewPane::makeOpenWithMenu(const FinderDrawerPreviewItem& item, const QList<FinderDrawerOpenWithApp>& apps,
                                                 QWidget* parent, const QStringList& iconNames)
{
    auto* menu = new QMenu(QuaymarkL10n::string(QStringLiteral("finder.openWith"), QStringLiteral("Open With")), parent);
    menu->setObjectName(QStringLiteral("finderPreviewOpenWithMenu"));
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const FinderDrawerOpenWithApp& app = apps.at(i);
        QAction* entry = menu->addAction(app.name);
        // The application's own icon at 16 points; none when the theme has no such icon.
        const QString iconName = iconNames.value(i);
        const QIcon icon = iconName.isEmpty() ? QIcon() : iconName.startsWith(u'/') ? QIcon(iconName) : QIcon::fromTheme(iconName);
        if (!icon.isNull())
            entry->setIcon(QIcon(icon.pixmap(16, 16)));
        connect(entry, &QAction::triggered, this, [this, item, application = app.appURL] { openWith(item, application); });
    }
    if (apps.isEmpty()) {
        QAction* none = menu->addAction(
            QuaymarkL10n::string(QStringLiteral("finder.apps.unavailable"), QStringLiteral("No Applications Available")));
        none->setEnabled(false);
    }
    QAction* other = menu->addAction(QuaymarkL10n::string(QStringLiteral("common.other"), QStringLiteral("Other…")));
    other->setIcon(QuaymarkIcons::icon(QStringLiteral("ellipsis.circle"), 16, QuaymarkThemeColors::primaryText().resolve()));
    connect(other, &QAction::triggered, this, [this, item] { chooseOtherOpenWithApplication(item); });
    if (m_inputs.canChangeDefaultApp && m_inputs.canChangeDefaultApp(item.url)) {
        menu->addSeparator();
        QAction* change = menu->addAction(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.change"), QStringLiteral("Change Default App")));
        connect(change, &QAction::triggered, this, [this, item] { openDefaultAppEditor(item); });
    }
    return menu;
}

void FinderDrawerPreviewPane::openWith(const FinderDrawerPreviewItem& item, const QUrl& application)
{
    if (m_inputs.openWithApplication)
        m_inputs.openWithApplication({item.url}, application);
}

void FinderDrawerPreviewPane::chooseOtherOpenWithApplication(const FinderDrawerPreviewItem& item)
{
    if (!m_inputs.chooseApplication)
        return;
    QPointer<FinderDrawerPreviewPane> self(this);
    m_inputs.chooseApplication(QuaymarkL10n::string(QStringLiteral("systemPanel.chooseApplication.title"), QStringLiteral("Choose Application")),
                               [self, item](const QUrl& chosen) {
                                   if (!self || chosen.isEmpty())
                                       return;
                                   self->openWith(item, QUrl::fromLocalFile(FinderDrawerOpenWithApp::resolvedPath(chosen.toLocalFile())));
                               });
}

void FinderDrawerPreviewPane::openDefaultAppEditor(const FinderDrawerPreviewItem& item)
{
    if (!m_inputs.openDefaultAppEditor)
        return;
    QPointer<FinderDrawerPreviewPaneState> state(m_state);
    m_inputs.openDefaultAppEditor(item, m_inputs.panelFontSize, [state, item](std::optional<QString> name) {
        if (state)
            state->updateDefaultApplicationName(name, item);
    });
}

} // namespace quaymark
