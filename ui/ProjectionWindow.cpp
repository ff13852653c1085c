/*
 * Edits the projection parameters as plain text, without checking or converting what is typed.
 * load() copies them from the store to the fields, parameters() reads the fields, and accept()
 * writes them back. The constructor ends with a load, so parameters() gives the stored values
 * before the window is first shown.
 */
#include "ui/ProjectionWindow.h"

#include "settings/StoredProjection.h"
#include "ui/Controls.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvel {

ProjectionWindow::ProjectionWindow(SettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("ProjectionWindow"));
    setWindowTitle(QStringLiteral("Projection parameters"));
    txtLatitudeOfOrigin = MakeHintedField(this, "txtLatitudeOfOrigin", "0");
    txtFalseNorthing = MakeHintedField(this, "txtFalseNorthing", "0");
    txtUtmZone = MakeHintedField(this, "txtUtmZone", "the zone of the AOI's centre");
    txtTrueScale = MakeHintedField(this, "txtTrueScale", "90 (negative: south pole)");
    txtCrs = MakeHintedField(this, "txtCrs", "GDAL only, such as EPSG:3035");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // button() returns null for a button that the box was not created with, so both must stay
    // among the flags above.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Latitude of origin (Albers, LAEA):"), txtLatitudeOfOrigin);
    form->addRow(QStringLiteral("False northing (Albers, LAEA):"), txtFalseNorthing);
    form->addRow(QStringLiteral("UTM zone (negative: south):"), txtUtmZone);
    form->addRow(QStringLiteral("Latitude of true scale (polar):"), txtTrueScale);
    form->addRow(QStringLiteral("Output CRS (GDAL engine):"), txtCrs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Only this path stores anything; the rejected signal goes straight to QDialog, which just
    // closes the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &ProjectionWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    load();
}

// Replaces whatever the fields hold, including edits not yet stored.
void ProjectionWindow::load() {
    const ProjectionParameters stored = ReadProjectionParameters(store_);
    txtLatitudeOfOrigin->setText(QString::fromStdString(stored.latitudeOfOrigin));
    txtFalseNorthing->setText(QString::fromStdString(stored.falseNorthing));
    txtUtmZone->setText(QString::fromStdString(stored.utmZone));
    txtTrueScale->setText(QString::fromStdString(stored.latitudeOfTrueScale));
    txtCrs->setText(QString::fromStdString(stored.crs));
}

ProjectionParameters ProjectionWindow::parameters() const {
    // The values are matched by position, so their order must be that of the members of
    // ProjectionParameters. A swapped pair of texts would compile and end up under the wrong
    // parameter.
    return {TextOf(txtLatitudeOfOrigin), TextOf(txtFalseNorthing), TextOf(txtUtmZone),
            TextOf(txtTrueScale), TextOf(txtCrs)};
}

// Overrides the dialog's own accept, so the parameters are already stored when the base class
// closes the window and emits its accepted signal.
void ProjectionWindow::accept() {
    StoreProjectionParameters(store_, parameters());
    QDialog::accept();
}

} // namespace quarvel
