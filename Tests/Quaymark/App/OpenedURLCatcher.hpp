#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace quaymark {

// Catches the addresses the program hands the desktop (QDesktopServices) for one scheme while it
// lives, so a test opens no real file manager or browser.
class OpenedURLCatcher final : public QObject {
    Q_OBJECT
public:
    explicit OpenedURLCatcher(QString scheme = QStringLiteral("file"))
        : m_scheme(std::move(scheme))
    {
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
    }
    ~OpenedURLCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }

private:
    QString m_scheme;
};

} // namespace quaymark
