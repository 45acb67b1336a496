#pragma once

#include <QString>

#include <stdexcept>

namespace zav {

// The base of the program's own errors: each carries the German text the user
// is shown, and the action guard shows any of them as the standard error box.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace zav
