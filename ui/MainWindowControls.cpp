// The main window's controls: made with their designed names and texts, laid out, and put in
// their tab order.
#include "ui/MainWindow.h"

#include "core/ChoiceNames.h"
#include "core/Defaults.h"
#include "settings/StoredChoices.h"
#include "ui/BackgroundGranuleRead.h"
#include "ui/Controls.h"
#include "ui/Documentation.h"
#include "ui/GranuleChoiceRow.h"
#include "ui/LayerList.h"
#include "ui/LinkLabel.h"
#include "ui/OutputRows.h"
#include "ui/QualityRow.h"
#include "ui/RunLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string_view>

namespace quarvel {

namespace {

// The length comes from the view itself, so the text needs no terminating null and a view into a
// longer string converts correctly.
QString Utf8Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

const char* const MainWindow::LinkCaption = "Documentation";

// Makes the widgets as children of the window, without placing them. It must run before
// layOutControls and orderTabs, which use these pointers unchecked, and launcher_ must already
// exist because the layer controls ask it for the granule reader. Store values that could not be
// taken are collected in storeWarnings_ while the script and engine lists are set.
void MainWindow::buildControls() {
    const MainChoices designed = InitialMainChoices();
    Label3 = MakeLabel(this, "Label3", "Path to MRT (resample.exe)");
    txtMRTDir = MakeField(this, "txtMRTDir", designed.mrtFolder.c_str());
    cmdBrowseMRT = MakeButton(this, "cmdBrowseMRT", "...");
    Label1 = MakeLabel(this, "Label1", "Choose HDF files folder:");
    txtSourceDir = MakeField(this, "txtSourceDir", designed.sourceFolder.c_str());
    cmdBrowseSourceDir = MakeButton(this, "cmdBrowseSourceDir", "...");
    optGeogr = MakeOption(this, "optGeogr", "Geographic", false);
    cmdAOI = MakeButton(this, "cmdAOI", "Set AOI");
    optAlbers = MakeOption(this, "optAlbers", "Albers", true);
    cmdAlbersParams = MakeButton(this, "cmdAlbersParams", "...");
    lblAOI = MakeLabel(this, "lblAOI", "AOI status: ");
    optSin = MakeOption(this, "optSin", "Sinusoidal", false);
    Label4 = MakeLabel(this, "Label4", "Resolution:");
    Label5 = MakeLabel(this, "Label5", "MOD type:");
    cmbRes = MakeList(this, "cmbRes", true);
    // Free text can only be set on an editable list. It stands in the box until a pixel size
    // replaces it, and it is not an entry of the list.
    cmbRes->setEditText(QStringLiteral("Resolution"));
    cmbImgType = MakeList(this, "cmbImgType", false);
    Label6 = MakeLabel(this, "Label6", "Import/no import bands (example: 1 0 1)");
    txtBands = MakeField(this, "txtBands", designed.bandPattern.c_str());
    chkOverwrite = MakeCheckBox(this, "chkOverwrite", "Overwrite existing files", false);
    chkMosaic = MakeCheckBox(this, "chkMosaic", "Mosaic then Reproject", false);
    granuleRow = new GranuleChoiceRow(store_, this);
    chkRemoveHDFs = MakeCheckBox(this, "chkRemoveHDFs", "Remove temporary HDFs and prms", true);
    start = MakeButton(this, "start", "Create Batch");
    cmdRun = MakeButton(this, "cmdRun", "Run");
    lblScript = MakeLabel(this, "lblScript", "Script:");
    cmbScript = MakeList(this, "cmbScript", false);
    for (const NamedChoice<ScriptType>& choice : ScriptTypeChoices()) {
        // The enum value travels with the entry as an int, so code finds a script type by its data
        // and the display name can change freely. The lookup below casts to int as well, since
        // both sides must have the same type to match.
        cmbScript->addItem(Utf8Text(choice.displayName), static_cast<int>(choice.value));
    }
    cmdSlurm = MakeButton(this, "cmdSlurm", "SLURM options...");
    // This has to follow the filling loop: findData gives -1 on an empty list, and setting index
    // -1 leaves nothing selected.
    cmbScript->setCurrentIndex(
        cmbScript->findData(static_cast<int>(ReadScriptType(store_, &storeWarnings_))));
    lblEngine = MakeLabel(this, "lblEngine", "Engine:");
    cmbEngine = MakeList(this, "cmbEngine", false);
    // An engine is known by its key, the way the settings store it.
    for (const NamedChoice<const Engine*>& choice : EngineChoices()) {
        cmbEngine->addItem(Utf8Text(choice.displayName), Utf8Text(choice.key));
    }
    // ReadEngine gives a reference to an engine. Its address is looked up in the choice table to
    // get the key, and the key then finds the entry, whose data is that same key.
    cmbEngine->setCurrentIndex(cmbEngine->findData(
        QString::fromStdString(KeyOf(EngineChoices(), &ReadEngine(store_, &storeWarnings_)))));
    lblGdalDir = MakeLabel(this, "lblGdalDir", "Path to GDAL programs (gdalwarp)");
    txtGdalDir = MakeField(this, "txtGdalDir", "");
    // A placeholder is drawn only while the field is empty and is never part of its text, so code
    // reading the field still sees an empty string.
    txtGdalDir->setPlaceholderText(QStringLiteral("optional: PATH"));
    qualityRow = new QualityRow(this);
    outputRows = new OutputRows(store_, dialogs_.folderPicker, this);

    lstLayers = new LayerList(this);
    lstLayers->setObjectName(QStringLiteral("lstLayers"));
    lblLayersHint = MakeLabel(this, "lblLayersHint",
                              "The layers of the folder's first granule show here once it is "
                              "chosen.");
    lblLayersHint->setWordWrap(true);
    lblLayersHint->setAlignment(Qt::AlignCenter);
    // Ignoring the width hint keeps this sentence from setting the width of the window, which is
    // sized from its controls.
    lblLayersHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblLayersHint->setEnabled(false);
    // Without a reader no layers can ever be listed, so the hint would promise something that does
    // not happen.
    lblLayersHint->setVisible(launcher_->granuleReader() != nullptr);
    lblLayerNote = MakeLabel(this, "lblLayerNote", "");
    // A long note wraps onto a second line rather than widening the window.
    lblLayerNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblLayerNote->setWordWrap(true);
    // Room for two lines and 2 pixels more: with a line spacing of 16 the height is 34. The height
    // stays the same for a short note, a long one or none. Text beyond two lines does not fit,
    // which is why showLayerProblem repeats its whole note in the tooltip.
    lblLayerNote->setFixedHeight(2 * lblLayerNote->fontMetrics().lineSpacing() + 2);
    // Hidden until readLayers has something to say.
    lblLayerNote->hide();
    // With no reader granuleRead_ stays null, which readLayers takes as its sign to do nothing.
    // The list and note then keep no space while hidden, so the window is shorter.
    if (launcher_->granuleReader() != nullptr) {
        granuleRead_ = new BackgroundGranuleRead(*launcher_->granuleReader(), this);
        // The list and its note have their room from the start, so the window keeps its size
        // and no button moves under the pointer when the layers appear.
        for (QWidget* reserved :
             {static_cast<QWidget*>(lstLayers), static_cast<QWidget*>(lblLayerNote)}) {
            // sizePolicy() returns a copy, so the changed policy must be set back on the widget to
            // count.
            QSizePolicy policy = reserved->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            reserved->setSizePolicy(policy);
        }
    }

    // Creates the further projection options, the resampling and datum lists and their button,
    // which both the layout and the tab order expect to exist.
    buildProjectionControls();

    auto* link = new LinkLabel(QString::fromLatin1(LinkCaption), this);
    link->setObjectName(QStringLiteral("Label2"));
    const QUrl documentation = DocumentationUrl(QCoreApplication::applicationDirPath());
    // The tooltip shows where a click leads: a local file as a path with the platform's
    // separators, anything else as its URL.
    link->setToolTip(QStringLiteral("Visit ") +
                     (documentation.isLocalFile()
                          ? QDir::toNativeSeparators(documentation.toLocalFile())
                          : documentation.toString()));
    link->setCursor(Qt::PointingHandCursor);
    QPalette palette = link->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    link->setPalette(palette);
    QFont bold = link->font();
    bold.setBold(true);
    link->setFont(bold);
    connect(link, &LinkLabel::clicked, this, &MainWindow::openLink);
    // The member is a plain QLabel pointer, so the clicked signal is connected above, through the
    // local pointer that still has the LinkLabel type.
    Label2 = link;
}

// Builds the rows first and then stacks them in one vertical layout, so the order of the calls on
// `window` is the order on screen from top to bottom. Row layouts are created without a parent;
// adding them to another layout hands over their ownership.
void MainWindow::layOutControls() {
    // The small "..." buttons keep to their caption's width; the boxes take the rest.
    for (QPushButton* button : {cmdBrowseMRT, cmdBrowseSourceDir, cmdAlbersParams}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Measured from the window's font so the buttons follow its size. If the dots take 9 pixels
    // and an average character 7, the width is 9 + 3 * 7 = 30.
    const int ellipsisWidth = fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                              fontMetrics().averageCharWidth() * 3;
    cmdBrowseMRT->setFixedWidth(ellipsisWidth);
    cmdBrowseSourceDir->setFixedWidth(ellipsisWidth);
    cmdAlbersParams->setFixedWidth(ellipsisWidth);

    auto* mrtRow = new QHBoxLayout;
    mrtRow->addWidget(txtMRTDir);
    mrtRow->addWidget(cmdBrowseMRT);
    auto* gdalRow = new QHBoxLayout;
    gdalRow->addWidget(lblGdalDir);
    gdalRow->addWidget(txtGdalDir, 1);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(txtSourceDir);
    sourceRow->addWidget(cmdBrowseSourceDir);

    // The Albers parameters button sits right beside its option.
    auto* albersRow = new QHBoxLayout;
    albersRow->setSpacing(0);
    albersRow->addWidget(optAlbers);
    albersRow->addWidget(cmdAlbersParams);
    // The stretch takes up the spare width of the cell; otherwise the option and its button would
    // share it and drift apart.
    albersRow->addStretch();

    auto* choices = new QGridLayout;
    choices->addWidget(optGeogr, 0, 0);
    choices->addWidget(cmdAOI, 0, 1);
    choices->addLayout(albersRow, 1, 0);
    choices->addWidget(lblAOI, 1, 1);
    choices->addWidget(optSin, 2, 0);
    // The options start in row 2, whose right cell is still free beside optSin. The returned row
    // keeps what follows clear of them: if it is 5, the two labels go into row 5 and their lists
    // into row 6.
    const int row = layOutProjectionOptions(choices, 2);
    choices->addWidget(Label4, row, 0);
    choices->addWidget(Label5, row, 1);
    choices->addWidget(cmbRes, row + 1, 0);
    choices->addWidget(cmbImgType, row + 1, 1);
    choices->setColumnStretch(0, 1);
    choices->setColumnStretch(1, 1);

    auto* scriptRow = new QHBoxLayout;
    scriptRow->addWidget(lblScript);
    scriptRow->addWidget(cmbScript, 1);
    scriptRow->addWidget(cmdSlurm);
    showSlurmButton();
    scriptRow->addWidget(lblEngine);
    scriptRow->addWidget(cmbEngine, 1);

    auto* startRow = new QHBoxLayout;
    startRow->addWidget(start);
    startRow->addWidget(cmdRun);
    startRow->addStretch();
    startRow->addWidget(Label2);

    // Constructing the layout with the window as parent installs it as the window's own layout.
    auto* window = new QVBoxLayout(this);
    window->addWidget(Label3);
    window->addLayout(mrtRow);
    window->addLayout(gdalRow);
    window->addWidget(Label1);
    window->addLayout(sourceRow);
    window->addWidget(outputRows);
    window->addLayout(choices);
    window->addLayout(projectionRow());
    window->addWidget(Label6);
    window->addWidget(txtBands);
    // The hint holds the list's place until there are layers to show.
    auto* layerPlace = new QGridLayout;
    layerPlace->addWidget(lstLayers, 0, 0);
    // List and hint overlap in the same grid cell. showLayers and showLayerProblem switch the
    // hint, so it is seen only while the list has no entries.
    layerPlace->addWidget(lblLayersHint, 0, 0, Qt::AlignCenter);
    window->addLayout(layerPlace);
    window->addWidget(lblLayerNote);
    window->addWidget(chkOverwrite);
    // Grouping by date changes what mosaic mode mosaics: beside it.
    auto* mosaicRow = new QHBoxLayout;
    mosaicRow->addWidget(chkMosaic);
    // The box is made by granuleRow but placed here, apart from the rest of that row, which is
    // added further down. It can be in one layout only, so granuleRow must not lay it out too.
    mosaicRow->addWidget(granuleRow->groupByDateBox());
    mosaicRow->addStretch();
    window->addLayout(mosaicRow);
    window->addWidget(chkRemoveHDFs);
    window->addWidget(granuleRow);
    window->addLayout(scriptRow);
    window->addWidget(qualityRow);
    window->addLayout(startRow);
    // The window takes its size from its controls, and the user cannot change it.
    window->setSizeConstraint(QLayout::SetFixedSize);
}

// Chains the widgets in array order, which differs from their order on screen. Each must exist
// already and belong to this window.
void MainWindow::orderTabs() {
    QWidget* const order[] = {start,
                              cmdRun,
                              txtSourceDir,
                              cmdBrowseSourceDir,
                              chkOverwrite,
                              optGeogr,
                              optAlbers,
                              chkMosaic,
                              cmbImgType,
                              cmbRes,
                              txtMRTDir,
                              cmdBrowseMRT,
                              txtGdalDir,
                              txtBands,
                              cmdAOI,
                              optSin,
                              chkRemoveHDFs,
                              cmdAlbersParams,
                              cmbScript,
                              cmbEngine,
                              optUtm,
                              optLaea,
                              optPolar,
                              cmbResampling,
                              cmbDatum,
                              cmdProjectionParams,
                              granuleRow->groupByDateBox(),
                              granuleRow};
    // Each call puts one widget directly after the one before it, so the pairs have to be linked
    // from front to back. Starting at 1 gives every step a predecessor.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    // The quality row after the engine it belongs to.
    QWidget::setTabOrder(cmbEngine, qualityRow->cmbQuality);
    // These calls insert into the finished chain, giving cmbEngine, cmbQuality, chkPhysical,
    // cmbIndex, optUtm. Before the loop they would not hold: linking cmbEngine to optUtm would
    // push optUtm in ahead of the quality controls.
    QWidget::setTabOrder(qualityRow->cmbQuality, qualityRow->chkPhysical);
    QWidget::setTabOrder(qualityRow->chkPhysical, qualityRow->cmbIndex);
}

} // namespace quarvel
