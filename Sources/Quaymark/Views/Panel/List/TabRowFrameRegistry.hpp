#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

// Where the vertical list's rows are: every row registers its view under its row id and the
// registry holds it weakly, so a deleted row simply stops being found. The row-removal transition
// looks rows up here; the list registers its rows until the tab-preview frame store takes over.
// Main thread.
class TabRowFrameRegistry : public QObject {
    Q_OBJECT
public:
    struct NextRow {
        QString rowID;
        double top = 0; // in the view asked about
    };

    using QObject::QObject;
    ~TabRowFrameRegistry() override;

    // The installed registry, else one made on first use.
    static TabRowFrameRegistry& shared();
    static void installShared(TabRowFrameRegistry* registry);

    void registerRow(const QString& rowID, QWidget* view);
    // Forgets the row only while `view` (when given) is still the one registered under the id.
    void unregisterRow(const QString& rowID, const QWidget* view = nullptr);

    // The registered view, or null once it went.
    QWidget* rowView(const QString& rowID) const;
    // The registered row whose top, in `view`'s coordinates, is nearest at or below `y` (within
    // half a point); only rows inside `view` count.
    std::optional<NextRow> nextRow(double y, const QWidget* view) const;
    const QHash<QString, QPointer<QWidget>>& rows() const { return m_rows; }

private:
    QHash<QString, QPointer<QWidget>> m_rows;
};

} // namespace quaymark
