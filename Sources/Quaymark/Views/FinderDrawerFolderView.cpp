#include "Views/FinderDrawerFolderView.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/FinderDrawerController.hpp"
#include "Services/FinderSidebarService.hpp"
#include "Support/QuaymarkIcons.hpp"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

namespace quaymark {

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
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("finderDrawerFolderEntries"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    m_list->setIconSize(QSize(16, 16));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    m_notifications.observe(FinderDrawerController::willShowNotification, &m_observerContext,
                            [this](const Notification&) { reload(); });
    reload();
}

FinderDrawerFolderView::~FinderDrawerFolderView()
{
    m_notifications.removeObservers(&m_observerContext);
}

QUrl FinderDrawerFolderView::currentFolder()
{
    if (FinderDrawerLinkMode::folderURL && FinderDrawerLinkMode::folderURL->isLocalFile())
        return *FinderDrawerLinkMode::folderURL;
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

void FinderDrawerFolderView::reload()
{
    const QUrl folder = currentFolder();
    const int generation = ++m_generation;
    if (folder != m_folder) {
        m_folder = folder;
        m_title->setText(QFileInfo(folder.toLocalFile()).fileName());
        m_list->clear();
    }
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
    const QColor color = palette().color(QPalette::WindowText);
    const QIcon folderIcon = QuaymarkIcons::icon(QStringLiteral("folder"), 16, color);
    const QIcon fileIcon = QuaymarkIcons::icon(QStringLiteral("doc"), 16, color);
    for (qsizetype i = 0; i < names.size(); ++i)
        m_list->addItem(new QListWidgetItem(folders.value(i) ? folderIcon : fileIcon, names.at(i)));
    if (names.isEmpty()) {
        auto* empty = new QListWidgetItem(
            QuaymarkL10n::string(QStringLiteral("finder.folder.empty"), QStringLiteral("This folder is empty")));
        empty->setFlags(Qt::NoItemFlags);
        m_list->addItem(empty);
    }
    Q_EMIT entriesLoaded();
}

} // namespace quaymark
