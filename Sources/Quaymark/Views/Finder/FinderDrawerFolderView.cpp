#include "Views/Finder/FinderDrawerFolderView.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QVBoxLayout>

namespace quaymark {

namespace {
// Whether an entry of the list is a folder; the empty-folder line has none.
constexpr int kFinderEntryIsFolderRole = Qt::UserRole + 1;
} // namespace

FinderDrawerFolderView::FinderDrawerFolderView(NotificationCenter* notifications, QWidget* parent)
    : QWidget(parent), m_notifications(notifications ? *notifications : NotificationCenter::shared())
{
    setObjectName(QStringLiteral("finderDrawerFolderView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("finderDrawerFolderTitle"));
    QFont font = m_title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    m_title->setFont(font);
    layout->addWidget(m_title);
    m_roots = new QComboBox(this);
    m_roots->setObjectName(QStringLiteral("finderDrawerRootFolders"));
    m_roots->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.rootFolders"), QStringLiteral("Locations")));
    m_roots->hide();
    connect(m_roots, &QComboBox::activated, this, &FinderDrawerFolderView::chooseRoot);
    layout->addWidget(m_roots);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("finderDrawerFolderEntries"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    m_list->setIconSize(QSize(16, 16));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    m_defaultApps = new QPushButton(QuaymarkL10n::string(QStringLiteral("finder.defaultApp.open"), QStringLiteral("Default Apps…")), this);
    m_defaultApps->setObjectName(QStringLiteral("finderDrawerDefaultApps"));
    m_defaultApps->setFlat(true);
    m_defaultApps->setFocusPolicy(Qt::NoFocus);
    m_defaultApps->hide();
    connect(m_defaultApps, &QPushButton::clicked, this, [this] {
        if (m_openDefaultApps)
            m_openDefaultApps();
    });
    layout->addWidget(m_defaultApps, 0, Qt::AlignLeft);
    m_notifications.observe(FinderDrawerController::willShowNotification, &m_observerContext,
                            [this](const Notification&) { reload(); });
    reload();
}

FinderDrawerFolderView::~FinderDrawerFolderView()
{
    m_notifications.removeObservers(&m_observerContext);
}

void FinderDrawerFolderView::setOpenDefaultApps(std::function<void()> action)
{
    m_openDefaultApps = std::move(action);
    m_defaultApps->setVisible(bool(m_openDefaultApps));
}

QUrl FinderDrawerFolderView::currentFolder(const QUrl& chosenRoot)
{
    if (FinderDrawerLinkMode::folderURL && FinderDrawerLinkMode::folderURL->isLocalFile())
        return *FinderDrawerLinkMode::folderURL;
    if (!chosenRoot.isEmpty())
        for (const FinderDrawerFolder& root : FinderDrawerPreload::folders)
            if (root.url == chosenRoot)
                return chosenRoot;
    if (!FinderDrawerPreload::folders.isEmpty())
        return FinderDrawerPreload::folders.first().url;
    return QUrl::fromLocalFile(QDir::homePath());
}

QString FinderDrawerFolderView::title() const
{
    return m_title->text();
}

QStringList FinderDrawerFolderView::entryNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names.append(m_list->item(i)->text());
    return names;
}

QStringList FinderDrawerFolderView::rootNames() const
{
    QStringList names;
    for (int i = 0; i < m_roots->count(); ++i)
        names.append(m_roots->itemText(i));
    return names;
}

void FinderDrawerFolderView::chooseRoot(int index)
{
    if (index < 0 || index >= m_roots->count())
        return;
    m_chosenRoot = m_roots->itemData(index).toUrl();
    reload();
}

void FinderDrawerFolderView::fillRoots()
{
    const QSignalBlocker blocker(m_roots);
    m_roots->clear();
    const QColor color = palette().color(QPalette::WindowText);
    for (const FinderDrawerFolder& root : FinderDrawerPreload::folders)
        m_roots->addItem(QuaymarkIcons::icon(QStringLiteral("folder"), 16, color), root.name, root.url);
    const int shown = m_roots->findData(m_folder);
    m_roots->setCurrentIndex(shown);
    // A link folder outside the roots shows its own title only.
    m_roots->setVisible(m_roots->count() > 1 && shown >= 0);
}

void FinderDrawerFolderView::reload()
{
    const QUrl folder = currentFolder(m_chosenRoot);
    const int generation = ++m_generation;
    if (folder != m_folder) {
        m_folder = folder;
        // A root folder goes by its place's name (a disk by its volume's).
        QString title = QFileInfo(folder.toLocalFile()).fileName();
        for (const FinderDrawerFolder& root : FinderDrawerPreload::folders)
            if (root.url == folder && !root.name.isEmpty())
                title = root.name;
        m_title->setText(title);
        m_list->clear();
    }
    fillRoots();
    QPointer<FinderDrawerFolderView> self(this);
    QThreadPool::globalInstance()->start([self, generation, folder] {
        QStringList names;
        QList<bool> folders;
        for (const FinderDrawerFileItem& item : FinderSidebarService::items(folder.toLocalFile())) {
            names.append(item.name);
            folders.append(item.isDirectory);
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, folder, names, folders] {
                if (self)
                    self->showEntries(generation, folder, names, folders);
            },
            Qt::QueuedConnection);
    });
}

void FinderDrawerFolderView::showEntries(int generation, const QUrl& folder, const QStringList& names,
                                         const QList<bool>& folders)
{
    if (generation != m_generation || folder != m_folder)
        return;
    m_list->clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* entry = new QListWidgetItem(names.at(i));
        entry->setData(kFinderEntryIsFolderRole, folders.value(i));
        m_list->addItem(entry);
    }
    applyEntryIcons();
    if (names.isEmpty()) {
        auto* empty = new QListWidgetItem(
            QuaymarkL10n::string(QStringLiteral("finder.folder.empty"), QStringLiteral("This folder is empty")));
        empty->setFlags(Qt::NoItemFlags);
        m_list->addItem(empty);
    }
    Q_EMIT entriesLoaded();
}

void FinderDrawerFolderView::applyEntryIcons()
{
    const QColor color = palette().color(QPalette::WindowText);
    const QIcon folderIcon = QuaymarkIcons::icon(QStringLiteral("folder"), 16, color);
    const QIcon fileIcon = QuaymarkIcons::icon(QStringLiteral("doc"), 16, color);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* entry = m_list->item(i);
        const QVariant isFolder = entry->data(kFinderEntryIsFolderRole);
        if (isFolder.isValid())
            entry->setIcon(isFolder.toBool() ? folderIcon : fileIcon);
    }
}

void FinderDrawerFolderView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    const QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < m_roots->count(); ++i)
        m_roots->setItemIcon(i, QuaymarkIcons::icon(QStringLiteral("folder"), 16, color));
    applyEntryIcons();
}

} // namespace quaymark
