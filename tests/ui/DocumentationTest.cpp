/*
 * Checks which README the documentation link opens, given the folder of the program. Each test
 * builds a temporary installation tree of empty files and passes its bin folder: an installed
 * README under share/doc/quarvel is chosen, and without one the link leads to a README outside the
 * tree.
 */
#include "ui/Documentation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quarvel;

// Where the window's link leads, on installation trees made for the test.
class DocumentationTest : public QObject {
    Q_OBJECT

private slots:
    void installedReadmeFirst();
    void sourceReadmeWhenNotInstalled();
};

namespace {

void Touch(const QString& path) {
    // Opening a file for writing does not create its folders. A failed check here returns only
    // from this helper, though the test is still marked as failed.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

void DocumentationTest::installedReadmeFirst() {
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    Touch(prefix.filePath(QStringLiteral("bin/quarvel")));
    Touch(prefix.filePath(QStringLiteral("share/doc/quarvel/README.md")));

    const QUrl url = DocumentationUrl(prefix.filePath(QStringLiteral("bin")));

    QCOMPARE(url,
             QUrl::fromLocalFile(prefix.filePath(QStringLiteral("share/doc/quarvel/README.md"))));
}

void DocumentationTest::sourceReadmeWhenNotInstalled() {
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    Touch(prefix.filePath(QStringLiteral("bin/quarvel")));
    // A README elsewhere in the tree is not the installed one.
    Touch(prefix.filePath(QStringLiteral("share/doc/other/README.md")));

    const QUrl url = DocumentationUrl(prefix.filePath(QStringLiteral("bin")));

    QVERIFY2(url.isLocalFile(), qPrintable(url.toString()));
    QVERIFY(!url.toLocalFile().startsWith(prefix.path()));
    QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("README.md"));
    // BENCHMARKS.md beside the README shows that the fallback found the intended folder.
    QVERIFY(QFile::exists(
        QFileInfo(url.toLocalFile()).dir().filePath(QStringLiteral("BENCHMARKS.md"))));
}

QTEST_GUILESS_MAIN(DocumentationTest)
#include "DocumentationTest.moc"
