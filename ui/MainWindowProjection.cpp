// The main window's projection choices beyond the designed three: UTM, Lambert azimuthal and
// polar stereographic options beside them, the resampling and datum lists, and the window of
// the projections' other parameters. The resampling and the datum are stored when chosen and
// restored at the next start, the parameters when their window is left with OK; the
// projection itself, as the designed three, is chosen anew at each start.
#include "ui/MainWindow.h"

#include "core/ChoiceNames.h"
#include "settings/StoredProjection.h"
#include "ui/Controls.h"
#include "ui/ProjectionWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <utility>

namespace quarvel {

namespace {

// Each entry carries its enum value as an int in the item data. The handlers and
// applyProjectionChoices() cast that int back, and restoreProjectionChoices() looks it up with
// findData(), so all of them must keep to the same type.
template <typename Value>
void FillList(QComboBox* list, const std::vector<NamedChoice<Value>>& choices) {
    for (const NamedChoice<Value>& choice : choices) {
        list->addItem(QString::fromUtf8(choice.displayName.data(),
                                        static_cast<qsizetype>(choice.displayName.size())),
                      static_cast<int>(choice.value));
    }
}

} // namespace

// Must run before the layout, connect and restore methods below, which use these controls without
// testing for null.
void MainWindow::buildProjectionControls() {
    optUtm = MakeOption(this, "optUtm", "UTM", false);
    optLaea = MakeOption(this, "optLaea", "Lambert azimuthal", false);
    optPolar = MakeOption(this, "optPolar", "Polar stereographic", false);
    lblResampling = MakeLabel(this, "lblResampling", "Resampling:");
    cmbResampling = MakeList(this, "cmbResampling", false);
    FillList(cmbResampling, ResamplingChoices());
    lblDatum = MakeLabel(this, "lblDatum", "Datum:");
    cmbDatum = MakeList(this, "cmbDatum", false);
    FillList(cmbDatum, DatumChoices());
    cmdProjectionParams = MakeButton(this, "cmdProjectionParams", "Projection parameters...");
}

// Fills the grid from the second column of `row`, leaving column 0 of that row to the caller, and
// returns the next free row. With `row` 1, UTM goes to (1, 1), the other two to (2, 0) and (2, 1),
// and the result is 3.
int MainWindow::layOutProjectionOptions(QGridLayout* choices, int row) {
    choices->addWidget(optUtm, row, 1);
    choices->addWidget(optLaea, row + 1, 0);
    choices->addWidget(optPolar, row + 1, 1);
    return row + 2;
}

QLayout* MainWindow::projectionRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(lblResampling);
    row->addWidget(cmbResampling, 1);
    row->addWidget(lblDatum);
    row->addWidget(cmbDatum, 1);
    row->addWidget(cmdProjectionParams);
    return row;
}

// chosenProjection() knows an option only through this table, so a new radio button needs an entry
// here and a larger array size.
std::array<std::pair<QRadioButton*, Projection>, 6> MainWindow::projectionOptions() const {
    return {{{optGeogr, Projection::Geographic},
             {optAlbers, Projection::Albers},
             {optSin, Projection::Sinusoidal},
             {optUtm, Projection::Utm},
             {optLaea, Projection::LambertAzimuthal},
             {optPolar, Projection::PolarStereographic}}};
}

void MainWindow::connectProjectionHandlers() {
    for (QRadioButton* option : {optUtm, optLaea, optPolar}) {
        connect(option, &QRadioButton::clicked, this, &MainWindow::fillResolutions);
    }
    // `activated` fires only when the user picks an entry, not on setCurrentIndex(), so restoring
    // the choices at the start does not write them back.
    connect(cmbResampling, &QComboBox::activated, this, [this] {
        StoreResampling(store_, static_cast<Resampling>(cmbResampling->currentData().toInt()));
    });
    connect(cmbDatum, &QComboBox::activated, this,
            [this] { StoreDatum(store_, static_cast<Datum>(cmbDatum->currentData().toInt())); });
    connect(cmdProjectionParams, &QPushButton::clicked, this, &MainWindow::openProjectionWindow);
}

void MainWindow::restoreProjectionChoices() {
    const StoredProjection stored = ReadProjectionChoices(store_, &storeWarnings_);
    // findData() gives -1 for a value without an entry. The list would then have no selection and
    // its data would read as 0, so the filled choices must cover each value that the store can
    // return.
    cmbResampling->setCurrentIndex(cmbResampling->findData(static_cast<int>(stored.resampling)));
    cmbDatum->setCurrentIndex(cmbDatum->findData(static_cast<int>(stored.datum)));
}

// Goes through the options in the table's order and takes the first checked one; with none checked
// the result is `Projection::None`, which callers must expect.
Projection MainWindow::chosenProjection() const {
    for (const auto& [option, projection] : projectionOptions()) {
        if (option->isChecked()) {
            return projection;
        }
    }
    return Projection::None;
}

void MainWindow::applyProjectionChoices(RunSettings& settings) {
    settings.resampling = static_cast<Resampling>(cmbResampling->currentData().toInt());
    settings.datum = static_cast<Datum>(cmbDatum->currentData().toInt());
    // This may create the window, hidden; its constructor loads the stored parameters, so the
    // fields are filled even if the user never opened it.
    settings.projectionParameters = projectionWindow().parameters();
}

// Creates the window at first use and keeps it afterwards. It has two owners, the smart pointer
// and the Qt parent; the pointer, a member, deletes it first, and the window then takes itself off
// the parent's list of children.
ProjectionWindow& MainWindow::projectionWindow() {
    if (projectionWindow_ == nullptr) {
        projectionWindow_ = std::make_unique<ProjectionWindow>(store_, this);
    }
    return *projectionWindow_;
}

void MainWindow::openProjectionWindow() {
    // Loading first makes the window open on the stored parameters, not on text left from an
    // earlier opening. open() returns at once, so no result can be read after it.
    projectionWindow().load();
    projectionWindow().open();
}

} // namespace quarvel
