#pragma once

#include <QString>

#include <stdexcept>

namespace zav::docx {

// A failure of the .docx layer with a German text for the user that names the
// file; `what()` holds the same text.
class DocxError : public std::runtime_error {
public:
    explicit DocxError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace zav::docx
