#pragma once

#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"

#include <QHash>
#include <QImage>
#include <QStringList>

namespace quaymark {

// A session that records what the controller asks of it and answers with the windows it is given.
class RecordingPreviewSession final : public WindowPreviewSessionControl {
public:
    QHash<QString, QList<WindowPreviewSnapshot>> windowsByApp;
    bool stable = true;
    bool loading = false;
    std::optional<QString> selected;
    QStringList calls;
    QList<bool> visibility;
    QList<quint32> activated;
    QHash<quint32, QImage> thumbnailImages; // served as the session's cached pictures

    QList<WindowPreviewSnapshot> snapshots() const override { return selected ? windowsByApp.value(*selected) : QList<WindowPreviewSnapshot>{}; }
    std::optional<QString> selectedAppID() const override { return selected; }
    QString targetName() const override { return selected.value_or(QString()); }
    bool isLoading() const override { return loading; }
    QHash<quint32, QImage> thumbnails() const override { return thumbnailImages; }
    bool isInventoryStable() const override { return stable; }
    bool isDrawerVisible() const override { return !visibility.isEmpty() && visibility.last(); }
    void open(const QList<RunningAppInfo>& apps) override { calls << QStringLiteral("open %1").arg(apps.size()); }
    void close() override { calls << QStringLiteral("close"); }
    void disable() override { calls << QStringLiteral("disable"); }
    void prewarm(const RunningAppInfo& app) override { calls << QStringLiteral("prewarm ") + app.id; }
    void cancelPrewarm() override { calls << QStringLiteral("cancelPrewarm"); }
    void select(const RunningAppInfo& app) override
    {
        calls << QStringLiteral("select ") + app.id;
        selected = app.id;
        if (windowCountDidChange)
            windowCountDidChange(app.id, static_cast<int>(windowsByApp.value(app.id).size()));
    }
    void setDrawerVisible(bool visible) override { visibility << visible; }
    void refreshForDrawerReopen() override { calls << QStringLiteral("reopen ") + selected.value_or(QString()); }
    void activate(const WindowPreviewSnapshot& snapshot) override { activated << snapshot.id; }
    void perform(WindowPreviewAction, const WindowPreviewSnapshot& snapshot) override
    {
        calls << QStringLiteral("perform %1").arg(snapshot.id);
    }
    int count(const QString& call) const { return static_cast<int>(calls.count(call)); }
};

} // namespace quaymark
