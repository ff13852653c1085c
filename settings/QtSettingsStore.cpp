#include "settings/QtSettingsStore.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quarvel {

namespace {

QString PathOf(const SettingKey& key) {
    return QString::fromUtf8(key.section) + QLatin1Char('/') + QString::fromUtf8(key.key);
}

// A value that was not written by this program as text (an INI file edited by hand, a number
// in the registry) still reads as the text it shows there, never as the empty text.
QString TextOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        // Unquoted commas in an INI line make QSettings split the value; the pieces come back
        // joined the way such lines are usually written ("1, 0, 1").
        return value.toStringList().join(QStringLiteral(", "));
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& part : value.toList()) {
            parts << TextOf(part);
        }
        return parts.join(QStringLiteral(", "));
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default:
        return value.toString();
    }
}

} // namespace

QtSettingsStore::QtSettingsStore()
#ifdef Q_OS_WIN
    : settings_(std::make_unique<QSettings>(
          QStringLiteral("HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\") +
              QString::fromUtf8(SettingsApplication),
          QSettings::NativeFormat))
#else
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QString::fromUtf8(SettingsApplication),
                                            QString::fromUtf8(SettingsApplication)))
#endif
{
}

QtSettingsStore::QtSettingsStore(const std::string& iniPath)
    : settings_(
          std::make_unique<QSettings>(QString::fromStdString(iniPath), QSettings::IniFormat)) {}

QtSettingsStore::~QtSettingsStore() = default;

std::string QtSettingsStore::read(const SettingKey& key) const {
    const QString path = PathOf(key);
    const QVariant value = settings_->value(path);
    if (!value.isValid()) {
        // "@Invalid()" is the one stored text that QSettings turns into no value at all.
        return settings_->contains(path) ? std::string("@Invalid()") : std::string();
    }
    QString text = TextOf(value);
    if (text.isEmpty() && value.typeId() != QMetaType::QString) {
        // A kind of value with no text form of its own is at least shown for what it is.
        text = QStringLiteral("@Variant(%1)").arg(QString::fromLatin1(value.typeName()));
    }
    return text.toStdString();
}

void QtSettingsStore::write(const SettingKey& key, const std::string& value) {
    settings_->setValue(PathOf(key), QString::fromStdString(value));
    settings_->sync();
}

std::string QtSettingsStore::location() const {
    return settings_->fileName().toStdString();
}

bool QtSettingsStore::healthy() const {
    return settings_->status() == QSettings::NoError;
}

} // namespace quarvel
