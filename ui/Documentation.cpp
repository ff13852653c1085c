/*
 * Tests the two README paths on disk in order at each call, and makes the one found absolute,
 * since a relative path gives no usable file link.
 */
#include "ui/Documentation.h"

#include <QDir>
#include <QFileInfo>

namespace quarvel {

QUrl DocumentationUrl(const QString& programFolder) {
    const QString installed =
        QDir(programFolder).filePath(QStringLiteral(QUARVEL_DOC_FROM_PROGRAM "/README.md"));
    for (const QString& readme : {installed, QStringLiteral(QUARVEL_SOURCE_README)}) {
        if (QFileInfo(readme).isFile()) {
            return QUrl::fromLocalFile(QFileInfo(readme).absoluteFilePath());
        }
    }
    return QUrl(QStringLiteral("https://quarvel.example.org"));
}

} // namespace quarvel
