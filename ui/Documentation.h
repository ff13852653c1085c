#pragma once

#include <QString>
#include <QUrl>

namespace quarvel {

// Where the window's link leads: the README installed beside the program (share/doc/quarvel/
// of the installation, found from the folder the program runs from), else the README of the
// source tree the program was built from, else the project's web address.
QUrl DocumentationUrl(const QString& programFolder);

} // namespace quarvel
