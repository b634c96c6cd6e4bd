#pragma once
// What reading or saving a data file came to, with the reason when it went wrong. A file that
// is not there is not a file that cannot be read: the first is an empty list or a new notes
// file, the second must never be written over as if it were empty. Both results must be
// looked at: a save that fails unseen is the user's data lost unseen.
#include <QString>

#include <optional>
#include <utility>

namespace rb {

// A save: done, or the system's reason it was not ("No space left on device").
class [[nodiscard]] SaveResult {
public:
    SaveResult() = default; // done
    static SaveResult Failed(QString reason) {
        SaveResult r;
        r.m_failed = true;
        r.m_error = std::move(reason);
        return r;
    }
    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};

enum class ReadStatus { Ok, Missing, Unreadable };

// A read: the value, or that the file is missing, or why it could not be read.
template <typename T> class [[nodiscard]] ReadResult {
public:
    ReadResult(T value) : m_value(std::move(value)) {}
    static ReadResult Missing() { return ReadResult(ReadStatus::Missing, QString()); }
    static ReadResult Unreadable(QString reason) {
        return ReadResult(ReadStatus::Unreadable, std::move(reason));
    }

    ReadStatus status() const { return m_status; }
    bool ok() const { return m_status == ReadStatus::Ok; }
    explicit operator bool() const { return ok(); }
    bool missing() const { return m_status == ReadStatus::Missing; }
    bool unreadable() const { return m_status == ReadStatus::Unreadable; }
    const QString& error() const { return m_error; }

    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

private:
    ReadResult(ReadStatus status, QString reason) : m_status(status), m_error(std::move(reason)) {}
    std::optional<T> m_value;
    ReadStatus m_status = ReadStatus::Ok;
    QString m_error;
};

} // namespace rb
