#include "settings/QtSettingsStore.h"
#include "SettingsTestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

using namespace quarvel;
using quarvel::testing::Q;
using quarvel::testing::ReadAll;

namespace {

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

} // namespace

// Every store here lives in a temporary INI file; the user's own store is never opened (the
// one test of the user's store points the configuration folder at a temporary one first).
class QtSettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valueRoundTrips_data();
    void valueRoundTrips();
    void everyKeyReadsBackWhatWasWritten();
    void iniFileLayout();
    void missingKeyAndMissingFileReadEmpty();
    void writeReachesTheFileAtOnce();
    void laterWriteReplacesValue();
    void handEditedValueReadsAsText_data();
    void handEditedValueReadsAsText();
    void malformedFileIsReported();
    void unreadableFileIsReported();
    void userStoreLivesInTheConfigurationFolder();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString ini_;
};

void QtSettingsStoreTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    ini_ = dir_->filePath("Quarvel.ini");
}

void QtSettingsStoreTest::cleanup() {
    dir_.reset();
}

void QtSettingsStoreTest::valueRoundTrips_data() {
    QTest::addColumn<QString>("value");

    QTest::newRow("blanks at both ends") << "  1 0 1  ";
    QTest::newRow("tab at the start") << "\t1";
    QTest::newRow("semicolons of a four-field value") << "60;40;50;30";
    QTest::newRow("two semicolons in a row") << "45;52;;8500000";
    QTest::newRow("commas, which QSettings would read as a list") << "1, 0, 1";
    QTest::newRow("comma alone") << ",";
    QTest::newRow("equals sign") << "a=b";
    QTest::newRow("hash at the start") << "#1 0 1";
    QTest::newRow("leading at sign") << "@home";
    QTest::newRow("doubled at sign") << "@@x";
    QTest::newRow("text QSettings would take for no value") << "@Invalid()";
    QTest::newRow("text QSettings would take for a variant") << "@Variant(\\0\\0\\0\\x2)";
    QTest::newRow("text QSettings would take for bytes") << "@ByteArray(abc)";
    QTest::newRow("text QSettings would take for a rectangle") << "@Rect(1 2 3 4)";
    QTest::newRow("double quotes") << "\"quoted\" and \"";
    QTest::newRow("single quote") << "it's";
    QTest::newRow("windows folder with trailing backslash") << "C:\\MRT\\bin\\";
    QTest::newRow("backslash before a letter") << "D:\\new\\tif";
    QTest::newRow("UNC path") << "\\\\server\\share\\";
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("D:\\Daten\\Größe\\Москва\\日本\\");
    QTest::newRow("brackets like a section") << "[Keys]";
    QTest::newRow("line break") << "1\n0";
    QTest::newRow("percent sign") << "100%20";
    QTest::newRow("the empty text") << "";
}

void QtSettingsStoreTest::valueRoundTrips() {
    QFETCH(QString, value);
    QtSettingsStore(ini_.toStdString()).write(keys::Bands, value.toStdString());

    const QtSettingsStore reopened(ini_.toStdString());
    QCOMPARE(Q(reopened.read(keys::Bands)), value);
    QVERIFY(reopened.healthy());
}

void QtSettingsStoreTest::everyKeyReadsBackWhatWasWritten() {
    {
        QtSettingsStore store(ini_.toStdString());
        for (const SettingKey& key : keys::All) {
            store.write(key, std::string(key.section) + "|" + key.key + "; x");
        }
    }
    const QtSettingsStore reopened(ini_.toStdString());
    for (const SettingKey& key : keys::All) {
        QCOMPARE(Q(reopened.read(key)), Q(std::string(key.section) + "|" + key.key + "; x"));
    }
}

void QtSettingsStoreTest::iniFileLayout() {
    QtSettingsStore store(ini_.toStdString());
    store.write(keys::SourceDir, "D:\\modis\\");
    store.write(keys::Resample, "C:\\MRT\\bin\\");
    store.write(keys::MODType, "MOD13Q1");
    store.write(keys::Bands, "1 0 1");
    store.write(keys::Subset, "60;40;50;30");
    store.write(keys::AlbersParams, "45;52;;8500000");

    // One section per group, keys as QSettings escapes them; a person editing the file sees
    // the values quoted wherever an unquoted one would read differently.
    const QByteArray expected = R"([Directories]
Source%20Dir=D:\\modis\\

[Files]
Resample=C:\\MRT\\bin\\

[Keys]
AlbersParams="45;52;;8500000"
Bands=1 0 1
MODType=MOD13Q1
Subset="60;40;50;30"
)";
    QCOMPARE(ReadAll(ini_), expected);
}

void QtSettingsStoreTest::missingKeyAndMissingFileReadEmpty() {
    const QString absent = dir_->filePath("absent.ini");
    {
        const QtSettingsStore store(absent.toStdString());
        for (const SettingKey& key : keys::All) {
            QCOMPARE(Q(store.read(key)), QString());
        }
        QVERIFY(store.healthy());
        QCOMPARE(Q(store.location()), absent);
    }
    QVERIFY2(!QFileInfo::exists(absent), "reading alone must not create the file");

    QtSettingsStore store(ini_.toStdString());
    store.write(keys::Subset, "0;0;0;0");
    QCOMPARE(Q(QtSettingsStore(ini_.toStdString()).read(keys::AlbersParams)), QString());
}

void QtSettingsStoreTest::writeReachesTheFileAtOnce() {
    QtSettingsStore writer(ini_.toStdString());
    writer.write(keys::SourceDir, "D:\\modis\\");
    // Another program (the command line) reads the file while the window, and so `writer`,
    // still runs.
    QCOMPARE(ReadAll(ini_), QByteArray(R"([Directories]
Source%20Dir=D:\\modis\\
)"));
}

void QtSettingsStoreTest::laterWriteReplacesValue() {
    QtSettingsStore store(ini_.toStdString());
    store.write(keys::Bands, "1 1 1");
    store.write(keys::Bands, "");
    QCOMPARE(Q(store.read(keys::Bands)), QString());
    QCOMPARE(Q(QtSettingsStore(ini_.toStdString()).read(keys::Bands)), QString());
}

void QtSettingsStoreTest::handEditedValueReadsAsText_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unquoted commas joined back") << QByteArray("Bands=1, 0, 1") << "1, 0, 1";
    QTest::newRow("unquoted commas without blanks joined with blanks")
        << QByteArray("Bands=1,0,1") << "1, 0, 1";
    QTest::newRow("quoted piece of a list loses its quotes")
        << QByteArray(R"(Bands=a, "b, c", d)") << "a, b, c, d";
    QTest::newRow("number") << QByteArray("Bands=42") << "42";
    QTest::newRow("unquoted blanks at the ends are dropped by the format")
        << QByteArray("Bands=  1 0 1  ") << "1 0 1";
    QTest::newRow("unquoted semicolon starts a comment")
        << QByteArray("Bands=100;52;64;0") << "100";
    QTest::newRow("quoted semicolons kept") << QByteArray("Bands=\"100;52;64;0\"") << "100;52;64;0";
    QTest::newRow("hand-typed path with its backslashes doubled")
        << QByteArray(R"(Bands=C:\\MRT\\bin\\)") << R"(C:\MRT\bin\)";
    QTest::newRow("integer variant") << QByteArray(R"(Bands=@Variant(\0\0\0\x2\0\0\0\x5))") << "5";
    QTest::newRow("byte array") << QByteArray("Bands=@ByteArray(1 0 1)") << "1 0 1";
    QTest::newRow("rectangle") << QByteArray("Bands=@Rect(1 2 3 4)") << "@Rect(1 2 3 4)";
    QTest::newRow("size") << QByteArray("Bands=@Size(3 4)") << "@Size(3 4)";
    QTest::newRow("point") << QByteArray("Bands=@Point(5 6)") << "@Point(5 6)";
    QTest::newRow("no value") << QByteArray("Bands=@Invalid()") << "@Invalid()";
    QTest::newRow("variant with no text form")
        << QByteArray(R"(Bands=@Variant(\0\0\0\x12\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0))")
        << "@Variant(QLocale)";
    QTest::newRow("UTF-8 written by an editor")
        << QByteArray("Bands=D:\\\\Größe\\\\") << QString::fromUtf8("D:\\Größe\\");
}

void QtSettingsStoreTest::handEditedValueReadsAsText() {
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    WriteAll(ini_, "[Keys]\n" + line + "\n");
    QCOMPARE(Q(QtSettingsStore(ini_.toStdString()).read(keys::Bands)), expected);
}

void QtSettingsStoreTest::malformedFileIsReported() {
    WriteAll(ini_, "[Keys\nBands=1 0 1\n");
    const QtSettingsStore store(ini_.toStdString());
    QVERIFY(!store.healthy());
    QVERIFY(QtSettingsStore(dir_->filePath("absent.ini").toStdString()).healthy());
}

void QtSettingsStoreTest::unreadableFileIsReported() {
    WriteAll(ini_, "[Keys]\nBands=1\n");
    QFile::setPermissions(ini_, QFileDevice::WriteOwner);
    if (QFile(ini_).open(QIODevice::ReadOnly)) {
        QSKIP("running with rights that read any file");
    }
    const QtSettingsStore store(ini_.toStdString());
    QVERIFY(!store.healthy());
}

void QtSettingsStoreTest::userStoreLivesInTheConfigurationFolder() {
    // Set before any store resolves its folders (main() below); the user's store is then a
    // file in this temporary folder, never the real one.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    QVERIFY(configHome.contains(QDir::tempPath()));
    const QString expected = configHome + "/Quarvel/Quarvel.ini";

    QtSettingsStore store;
    QCOMPARE(Q(store.location()), expected);
    store.write(keys::MODType, "MOD14");
    QCOMPARE(ReadAll(expected), QByteArray("[Keys]\nMODType=MOD14\n"));
}

int main(int argc, char** argv) {
    QTemporaryDir configHome;
    if (!configHome.isValid() || !qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit())) {
        return 1;
    }
    QtSettingsStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QtSettingsStoreTest.moc"
