#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace quaymark {

struct SqliteError {
    int code = 0;
    QString message;
    int systemErrno = 0; // the operating system's error number behind it; 0 when none
};

class SqliteStatement;

// One read-only connection to another application's database. Opened without creating the file,
// with a busy time-out so a writer holding a lock delays a read instead of failing it, and with an
// optional cancellation flag checked by SQLite's progress handler. Values from elsewhere go into
// statements as bound parameters only.
class SqliteDatabase {
public:
    struct Options {
        std::chrono::milliseconds busyTimeout{250};
        // When set and true, running statements stop with SQLITE_INTERRUPT.
        const std::atomic<bool>* cancelled = nullptr;
        // Open with immutable=1: for snapshot copies that nobody writes.
        bool immutable = false;
        // When set, asked by the progress handler: true stops the running statement with
        // SQLITE_INTERRUPT. Called on the connection's thread.
        std::function<bool()> interrupts;
        // Virtual-machine steps between two looks of the progress handler.
        int progressSteps = 1000;
    };

    static std::expected<SqliteDatabase, SqliteError> openReadOnly(const QString& path);
    static std::expected<SqliteDatabase, SqliteError> openReadOnly(const QString& path, Options options);
    // Opens a private copy (never the other application's own file) for reading and writing,
    // without creating it, so SQLite can apply a copied journal or write-ahead log.
    static std::expected<SqliteDatabase, SqliteError> openPrivateCopy(const QString& path, Options options);

    SqliteDatabase(SqliteDatabase&&) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&&) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    std::expected<SqliteStatement, SqliteError> prepare(const QString& sql) const;
    sqlite3* handle() const { return m_db; }
    // The operating system's error number of the connection's last failed call.
    int systemErrno() const;

private:
    static std::expected<SqliteDatabase, SqliteError> open(const QString& path, Options options, bool writable);
    SqliteDatabase(sqlite3* db, std::unique_ptr<Options> options) : m_db(db), m_options(std::move(options)) {}
    sqlite3* m_db = nullptr;
    std::unique_ptr<Options> m_options; // stable address for the progress handler
};

// A prepared statement. step() answers true for a row, false when done; errors are unexpected.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&&) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    std::expected<void, SqliteError> bind(int index, const QString& value);
    std::expected<void, SqliteError> bind(int index, qint64 value);
    std::expected<bool, SqliteError> step();
    // Makes the statement ready to run again with no parameters bound.
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    std::optional<QString> text(int column) const; // none for NULL
    qint64 int64(int column) const;
    int int32(int column) const;
    double real(int column) const;
    QByteArray blob(int column) const;

private:
    friend class SqliteDatabase;
    SqliteStatement(sqlite3_stmt* statement, sqlite3* db) : m_statement(statement), m_db(db) {}
    sqlite3_stmt* m_statement = nullptr;
    sqlite3* m_db = nullptr;
};

} // namespace quaymark
