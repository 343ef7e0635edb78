#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

// Where the panel's tab and conversation rows are on screen, for the tab-preview drawer: every row
// registers its view and its preview target (a tab row) or its card's provider (a conversation
// row) under its row id, the view held weakly, and the store answers in global (screen)
// coordinates, top-left origin and y downwards. Frames are read when asked, never cached, so they
// follow scrolling and layout. A view that is gone or not shown has no frame and is skipped.
// Main thread.
class BrowserTabPreviewFrameStore : public QObject, public BrowserTabPreviewRowFrames {
    Q_OBJECT
public:
    static constexpr double nearestRowReach = 6;

    using ConversationProvider = BrowserTabPreviewRowFrames::ConversationProvider;
    struct Row {
        QString id;
        std::optional<BrowserTabPreviewTarget> target;
        QRectF frame;
        ConversationProvider conversation;
    };

    using QObject::QObject;
    ~BrowserTabPreviewFrameStore() override;

    // The installed store, else one made on first use.
    static BrowserTabPreviewFrameStore& shared();
    static void installShared(BrowserTabPreviewFrameStore* store);

    // Registers (or updates in place) the row under its id; nothing while the view is not shown or
    // the id is empty. Another view's entry under the id is replaced.
    void report(const QString& id, QWidget* view, const std::optional<BrowserTabPreviewTarget>& target,
                ConversationProvider conversation = {});
    // Removes the entry only while `view` is still the one registered under the id.
    void remove(const QString& id, const QWidget* view);

    std::optional<QRectF> frame(const QString& id) const;
    QWidget* rowView(const QString& id) const;
    // The row within whose horizontal extent the point lies (edges included) and whose vertical
    // distance is smallest, at most 6 points; none when no row is that near. A row with neither a
    // tab nor a conversation is never found.
    std::optional<Row> nearestRow(QPointF screenPoint) const;
    // The same over rows with a tab.
    std::optional<Row> nearestTab(QPointF screenPoint) const;

    // The panel area holding the browser rows.
    void setBrowserArea(QWidget* view);
    QWidget* browserArea() const { return m_browserArea.data(); }

    static std::optional<QRectF> screenFrame(const QWidget* view);

    // BrowserTabPreviewRowFrames
    std::optional<BrowserTabPreviewRowFrames::Row> nearestTabRow(QPointF point) const override;
    std::optional<BrowserTabPreviewRowFrames::Row> nearestAnyRow(QPointF point) const override;
    std::optional<QRectF> browserAreaFrame() const override { return screenFrame(m_browserArea.data()); }

private:
    struct Entry {
        QPointer<QWidget> view;
        std::optional<BrowserTabPreviewTarget> target;
        ConversationProvider conversation;
    };
    std::optional<Row> nearest(QPointF point, bool tabsOnly) const;

    QHash<QString, Entry> m_rows;
    QPointer<QWidget> m_browserArea;
};

// Keeps one row view registered in the frame store under its current id and target: reported when
// the view is shown, moved to another parent or given new content, removed when it goes.
class BrowserTabPreviewRowFrameReader final : public QObject {
    Q_OBJECT
public:
    BrowserTabPreviewRowFrameReader(QWidget* view, BrowserTabPreviewFrameStore* store = nullptr);
    ~BrowserTabPreviewRowFrameReader() override;

    void update(const QString& id, const std::optional<BrowserTabPreviewTarget>& target,
                BrowserTabPreviewFrameStore::ConversationProvider conversation = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();
    BrowserTabPreviewFrameStore& store() const;

    QWidget* m_view;
    QPointer<BrowserTabPreviewFrameStore> m_store;
    bool m_usesShared;
    QString m_id;
    std::optional<BrowserTabPreviewTarget> m_target;
    BrowserTabPreviewFrameStore::ConversationProvider m_conversation;
};

} // namespace quaymark
