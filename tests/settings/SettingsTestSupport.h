#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace quarvel::testing {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The whole file, or nothing when it cannot be opened.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace quarvel::testing
