#include "Views/Finder/FileList/FinderDrawerInlineRename.hpp"

#include "Services/Finder/Operations/FinderDrawerFileNameRules.hpp"
#include "Views/Finder/FileList/FinderDrawerRenameTextField.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QTimer>
#include <QWidget>

namespace quaymark {

FinderDrawerInlineRename::FinderDrawerInlineRename(QWidget* viewport, Host host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_viewport(viewport)
{
    m_field = new FinderDrawerRenameTextField(m_focusToken, viewport);
    m_field->setObjectName(QStringLiteral("finderDrawerInlineRename"));
    m_field->hide();
    connect(m_field, &FinderDrawerRenameTextField::commitRequested, this, [this] { finishInField(true); });
    connect(m_field, &FinderDrawerRenameTextField::cancelRequested, this, [this] { finishInField(false); });
}

FinderDrawerInlineRename::~FinderDrawerInlineRename()
{
    // The field goes with the viewport; it must not call back into a controller that is gone.
    if (m_field)
        m_field->disconnect(this);
}

bool FinderDrawerInlineRename::holdsHoverPreview() const
{
    return m_editingItemID || (m_host.pendingRenameItemID && m_host.pendingRenameItemID());
}

void FinderDrawerInlineRename::startPendingRenameIfNeeded()
{
    const std::optional<QString> pending = m_host.pendingRenameItemID ? m_host.pendingRenameItemID() : std::nullopt;
    if (!pending || pending == m_scheduledRenameItemID)
        return;
    // Not listed yet: the next update tries again.
    if (!m_host.itemWithID || !m_host.itemWithID(*pending))
        return;
    m_scheduledRenameItemID = pending;
    QTimer::singleShot(0, this, [this, id = *pending] {
        const std::optional<QString> now = m_host.pendingRenameItemID ? m_host.pendingRenameItemID() : std::nullopt;
        if (now == id) {
            if (m_host.clearPendingRenameItemID)
                m_host.clearPendingRenameItemID();
            startRenaming(id);
        } else if (m_scheduledRenameItemID == id) {
            m_scheduledRenameItemID.reset();
        }
    });
}

void FinderDrawerInlineRename::startRenaming(const QString& id)
{
    const std::optional<FinderDrawerFileItem> item = m_host.itemWithID ? m_host.itemWithID(id) : std::nullopt;
    if (!item) {
        m_scheduledRenameItemID.reset();
        return;
    }
    if (m_editingItemID != id && m_host.setRenamingItem)
        m_host.setRenamingItem(id);
    m_editingItemID = id;
    if (m_host.scrollToItem)
        m_host.scrollToItem(id);
    if (m_host.selectItemAlone)
        m_host.selectItemAlone(id);
    QTimer::singleShot(0, this, [this, id] {
        if (m_editingItemID != id)
            return;
        const std::optional<FinderDrawerFileItem> listed = m_host.itemWithID ? m_host.itemWithID(id) : std::nullopt;
        const std::optional<QRect> rect = listed && m_host.titleRect ? m_host.titleRect(id) : std::nullopt;
        if (!listed || !rect || !m_field) {
            cancelRenaming();
            return;
        }
        beginRename(*listed, *rect);
    });
}

void FinderDrawerInlineRename::beginRename(const FinderDrawerFileItem& item, const QRect& titleRect)
{
    if (!m_field)
        return;
    if (!m_editingItemID) {
        m_editingItemID = item.id;
        if (m_host.setRenamingItem)
            m_host.setRenamingItem(item.id);
    }
    m_fieldItem = item;
    m_didFinishRenaming = false;
    m_field->setText(editableFileName(item.name));
    m_field->showRefusal({});
    m_field->setGeometry(titleRect);
    m_field->show();
    m_field->raise();
    m_field->setFocusToken(++m_focusToken);
}

void FinderDrawerInlineRename::finishInField(bool commits)
{
    if (m_didFinishRenaming || !m_fieldItem)
        return;
    const QString text = m_field ? m_field->text() : QString();
    if (commits) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && trimmed != editableFileName(m_fieldItem->name)) {
            if (const auto refusal = FinderDrawerFileNameRules::refusal(trimmed)) {
                // Nothing is renamed and nothing typed is lost: the field stays for a better name.
                if (m_field)
                    m_field->showRefusal(FinderDrawerFileNameRules::message(*refusal));
                return;
            }
        }
    }
    m_didFinishRenaming = true;
    const FinderDrawerFileItem item = *m_fieldItem;
    m_fieldItem.reset();
    if (m_field) {
        const bool hadFocus = m_field->hasFocus();
        m_field->hide();
        if (hadFocus && m_viewport)
            m_viewport->setFocus(Qt::OtherFocusReason);
    }
    if (commits)
        finishRenaming(item, text);
    else
        clearMarkers();
}

void FinderDrawerInlineRename::finishRenaming(const FinderDrawerFileItem& item, const QString& newName)
{
    clearMarkers();
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty() || trimmed == editableFileName(item.name) || !m_host.renameItem)
        return;
    m_host.renameItem(item, trimmed, [self = QPointer(this), id = item.id, trimmed](const QString& reason) {
        if (self)
            self->showRefusedRename(id, trimmed, reason);
    });
}

void FinderDrawerInlineRename::showRefusedRename(const QString& id, const QString& typedName, const QString& reason)
{
    if (m_editingItemID || !m_field)
        return;
    const std::optional<FinderDrawerFileItem> listed = m_host.itemWithID ? m_host.itemWithID(id) : std::nullopt;
    const std::optional<QRect> rect = listed && m_host.titleRect ? m_host.titleRect(id) : std::nullopt;
    if (!listed || !rect)
        return;
    if (m_host.selectItemAlone)
        m_host.selectItemAlone(id);
    beginRename(*listed, *rect);
    m_field->setText(typedName);
    m_field->showRefusal(reason);
}

void FinderDrawerInlineRename::cancelRenaming()
{
    if (!m_didFinishRenaming) {
        m_didFinishRenaming = true;
        m_fieldItem.reset();
        if (m_field)
            m_field->hide();
    }
    clearMarkers();
}

void FinderDrawerInlineRename::clearMarkers()
{
    const bool hadBand = m_editingItemID.has_value();
    m_editingItemID.reset();
    m_scheduledRenameItemID.reset();
    if (hadBand && m_host.setRenamingItem)
        m_host.setRenamingItem(std::nullopt);
}

} // namespace quaymark
