#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class AppBindings;
}

// The application the desktop opens web addresses with, by its identifier (the desktop entry's
// id), read off the main thread and kept until the next read. Main thread.
class WebDefaultBrowser final : public QObject {
    Q_OBJECT
public:
    static inline const QString handlerType = QStringLiteral("x-scheme-handler/https");

    explicit WebDefaultBrowser(std::shared_ptr<const platform::AppBindings> bindings, QObject* parent = nullptr);
    ~WebDefaultBrowser() override;

    // The program's instance once start-up installed one (else null).
    static WebDefaultBrowser* shared();
    static void installShared(WebDefaultBrowser* browser);

    // The identifier of the last read; none before the first read ends or without a default.
    const std::optional<QString>& current() const { return m_current; }
    // Reads again on the shared pool; a newer read wins over an older one that ends later.
    void refresh();
    int completedReads() const { return m_completedReads; }

    // The read itself (disk access): the handler's entry and its identifier.
    static std::optional<QString> read(const platform::AppBindings& bindings);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<const platform::AppBindings> m_bindings;
    std::optional<QString> m_current;
    quint64 m_generation = 0;
    int m_completedReads = 0;
};

} // namespace quaymark
