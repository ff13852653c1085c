#include "ui/MainWindow.h"

#include "core/ChoiceNames.h"
#include "core/Defaults.h"
#include "core/MrtLocation.h"
#include "core/ProductTypes.h"
#include "core/engine/Engine.h"
#include "core/text/FolderText.h"
#include "settings/StoredChoices.h"
#include "ui/AlbersWindow.h"
#include "ui/AppIcon.h"
#include "ui/AreaOfInterestWindow.h"
#include "ui/BackgroundGranuleRead.h"
#include "ui/Controls.h"
#include "ui/Documentation.h"
#include "ui/GranuleChoiceRow.h"
#include "ui/LayerList.h"
#include "ui/OutputRows.h"
#include "ui/ProjectionWindow.h"
#include "ui/QualityRow.h"
#include "ui/RunLauncher.h"
#include "ui/SlurmWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <cstdlib>

namespace quarvel {

namespace {

// Where MRT_HOME and MRT_DATA_DIR say MRT is, read when asked so that the window follows them.
MrtInstallation InstalledMrt() {
    return MrtFromEnvironment(std::getenv, QDir::separator() == QLatin1Char('\\') ? "\\" : "/");
}

// A check box as a run counts it. Its value is 0 clear, 1 ticked and 2 greyed: the mosaic box
// counts as ticked for any value but 0, the removal box only for 1.
bool AnyTick(const QCheckBox* box) {
    return box->checkState() != Qt::Unchecked;
}

bool FullTick(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

} // namespace

MainWindow::MainWindow(SettingsStore& store, const UserDialogs& dialogs, GdalAccess gdal,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      store_(store), dialogs_(dialogs),
      launcher_(std::make_unique<RunLauncher>(*this, dialogs, std::move(gdal))) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Create batch"));
    setWindowIcon(AppIcon());
    buildControls();
    layOutControls();
    orderTabs();
    connectHandlers();
    loadStoredChoices();
    chooseFirstEngine();
    granuleRow->restore();
    showEngineFields();
    restoreProjectionChoices();
    launcher_->addStoreWarnings(storeWarnings_);
    storeWarnings_.clear();
}

MainWindow::~MainWindow() = default;

RunWindow* MainWindow::runWindowIfCreated() const {
    return launcher_->runWindow();
}

void MainWindow::setGranuleReader(const GranuleReader* reader) {
    launcher_->setGranuleReader(reader);
}

void MainWindow::setRasterReader(const RasterReader* reader) {
    launcher_->setRasterReader(reader);
}

void MainWindow::connectHandlers() {
    for (QRadioButton* option : {optGeogr, optAlbers, optSin}) {
        connect(option, &QRadioButton::clicked, this, &MainWindow::fillResolutions);
    }
    // Only the user's choice: filling the list, or selecting the stored entry from code, must
    // not run the product change a second time.
    connect(cmbImgType, &QComboBox::activated, this, &MainWindow::changeProduct);
    connect(cmbScript, &QComboBox::activated, this, &MainWindow::changeScriptType);
    connect(cmbScript, &QComboBox::currentIndexChanged, this, &MainWindow::showSlurmButton);
    connect(cmdSlurm, &QPushButton::clicked, this, &MainWindow::openSlurmWindow);
    connect(cmbEngine, &QComboBox::activated, this, &MainWindow::changeEngine);
    connect(cmdBrowseMRT, &QPushButton::clicked, this, &MainWindow::browseMrt);
    connect(cmdBrowseSourceDir, &QPushButton::clicked, this, &MainWindow::browseSourceDir);
    connect(start, &QPushButton::clicked, this, &MainWindow::createBatch);
    connect(cmdRun, &QPushButton::clicked, this, &MainWindow::runBatch);
    connect(cmdAOI, &QPushButton::clicked, this, &MainWindow::openAoiWindow);
    connect(cmdAlbersParams, &QPushButton::clicked, this, &MainWindow::openAlbersWindow);
    connectProjectionHandlers();

    // The boxes and the pattern text follow each other; only a click on a box writes the text.
    connect(txtBands, &QLineEdit::textChanged, lstLayers,
            [this](const QString& text) { lstLayers->showPattern(text.toStdString()); });
    connect(lstLayers, &LayerList::patternChosen, txtBands, &QLineEdit::setText);
    if (granuleRead_ != nullptr) {
        connect(txtSourceDir, &QLineEdit::editingFinished, this, &MainWindow::readLayers);
        connect(granuleRead_, &BackgroundGranuleRead::layersRead, this, &MainWindow::showLayers);
        connect(granuleRead_, &BackgroundGranuleRead::readFailed, this,
                &MainWindow::showLayerProblem);
    }
}

void MainWindow::showAoiStatus() {
    const FourFields area =
        aoiWindow_ != nullptr ? aoiWindow_->fields() : AreaOfInterestWindow::startingFields(store_);
    lblAOI->setText(AreaOfInterestWindow::appliesArea(area) ? QStringLiteral("AOI status: yes")
                                                            : QStringLiteral("AOI status: no"));
}

void MainWindow::loadStoredChoices() {
    showAoiStatus();

    // The stored reads, with the product change of the stored entry in their midst.
    MainChoices choices;
    choices.sourceFolder = TextOf(txtSourceDir);
    choices.mrtFolder = TextOf(txtMRTDir);
    choices.bandPattern = TextOf(txtBands);
    choices.productIndex = cmbImgType->currentIndex();
    choices.productBandCount = productBandCount_;
    RestoreMainChoices(store_, choices);
    if (choices.mrtFolder.empty()) {
        // Nothing picked yet: where MRT's own variables say MRT is.
        choices.mrtFolder = InstalledMrt().programs;
    }

    txtSourceDir->setText(QString::fromStdString(choices.sourceFolder));
    txtMRTDir->setText(QString::fromStdString(choices.mrtFolder));
    txtGdalDir->setText(QString::fromStdString(store_.read(keys::GdalDir)));
    qualityRow->load(store_);
    outputRows->restore();
    {
        // Qt selects entry 0 by itself when an empty list gets entries; only the stored
        // entry may be selected.
        const QSignalBlocker blocker(cmbImgType);
        cmbImgType->clear();
        for (const char* product : ProductListEntries) {
            cmbImgType->addItem(QString::fromLatin1(product));
        }
        cmbImgType->setCurrentIndex(choices.productIndex);
    }
    productBandCount_ = choices.productBandCount;
    txtBands->setText(QString::fromStdString(choices.bandPattern));

    fillResolutions();
}

void MainWindow::fillResolutions() {
    cmbRes->clear();
    for (const std::string& size :
         PixelSizesFor(optGeogr->isChecked() ? Projection::Geographic : Projection::Albers)) {
        cmbRes->addItem(QString::fromStdString(size));
    }
    cmbRes->setCurrentIndex(0);
}

void MainWindow::changeProduct() {
    std::string bands = TextOf(txtBands);
    ChangeProduct(store_, cmbImgType->currentText().toStdString(), bands, productBandCount_);
    txtBands->setText(QString::fromStdString(bands));
}

void MainWindow::changeScriptType() {
    StoreScriptType(store_, static_cast<ScriptType>(cmbScript->currentData().toInt()));
}

void MainWindow::showSlurmButton() {
    const auto type = static_cast<ScriptType>(cmbScript->currentData().toInt());
    cmdSlurm->setVisible(type == ScriptType::Slurm);
    // Run starts the jobs on this computer, through the script this system's shell runs; for
    // another script it would run nothing, so it says why it cannot.
    const bool runsHere = type == NativeScriptType;
    cmdRun->setEnabled(runsHere);
    const QString native =
        cmbScript->itemText(cmbScript->findData(static_cast<int>(NativeScriptType)));
    cmdRun->setToolTip(
        runsHere ? QStringLiteral("Writes the files, then runs the jobs on this computer")
        : type == ScriptType::Slurm
            ? QStringLiteral("Run starts the jobs on this computer; with \"SLURM cluster\" "
                             "Create Batch writes !submit.sh for the cluster. Choose \"%1\" to "
                             "run them here.")
                  .arg(native)
            : QStringLiteral("Run starts the jobs on this computer, whose shell runs the \"%1\" "
                             "script; choose it to run them here.")
                  .arg(native));
}

bool MainWindow::sourceFolderThere(const QString& action) {
    const QString folder = QString::fromStdString(AbsoluteFolderText(TextOf(txtSourceDir)));
    const QFileInfo info(folder);
    if (info.isDir()) {
        return true;
    }
    dialogs_.messages.reportError(this,
                                  QStringLiteral("%1 failed; nothing was written.").arg(action),
                                  (info.exists() ? QStringLiteral("%1 is not a folder.")
                                                 : QStringLiteral("The folder %1 does not exist."))
                                      .arg(QDir::toNativeSeparators(folder)));
    return false;
}

void MainWindow::openSlurmWindow() {
    if (slurmWindow_ == nullptr) {
        slurmWindow_ = std::make_unique<SlurmWindow>(store_, this);
    }
    slurmWindow_->load();
    slurmWindow_->open();
}

void MainWindow::storeRunChoices() {
    StoreRunChoices(
        store_, {TextOf(txtSourceDir), TextOf(txtMRTDir), TextOf(txtGdalDir), TextOf(txtBands)});
    qualityRow->store(store_);
    outputRows->storeChoices();
}

RunSettings MainWindow::runSettings() {
    RunSettings settings;
    // The pickers leave absolute folders; a typed relative one means the current folder's.
    // The field may name resample itself, as its label suggests.
    const MrtFolders mrt = ResolveMrtFolders(TextOf(txtMRTDir), InstalledMrt());
    settings.mrtFolder = AbsoluteFolderText(mrt.programs);
    settings.mrtDataFolder = AbsoluteFolderText(mrt.data);
    settings.sourceFolder = AbsoluteFolderText(TextOf(txtSourceDir));
    settings.bandPattern = TextOf(txtBands);
    settings.pixelSize = cmbRes->currentText().toStdString();
    settings.projection = chosenProjection();
    settings.mosaic = AnyTick(chkMosaic);
    settings.removeIntermediates = FullTick(chkRemoveHDFs);
    settings.scriptType = static_cast<ScriptType>(cmbScript->currentData().toInt());
    settings.engine =
        FindChoice(EngineChoices(), cmbEngine->currentData().toString().toStdString())->value;
    if (!txtGdalDir->text().isEmpty()) {
        settings.gdalFolder = AbsoluteFolderText(TextOf(txtGdalDir));
    }
    // A greyed row (another engine than GDAL) asks for nothing.
    if (qualityRow->isEnabled()) {
        settings.quality = qualityRow->choices();
        settings.quality.program = launcher_->qualityProgram();
    }
    settings.outputs = outputRows->choices(settings.engine->writesOutputFormats());
    if (!settings.outputs.folder.empty()) {
        settings.outputs.folder = AbsoluteFolderText(settings.outputs.folder);
    }
    settings.productBandCount = productBandCount_;
    if (settings.scriptType == ScriptType::Slurm) {
        settings.cluster = ReadClusterOptions(store_);
    }
    settings.overwrite = AnyTick(chkOverwrite);
    settings.granules = granuleRow->choice();
    settings.previousProjection = launcher_->lastProjection();

    const FourFields albers = albersWindow().fields();
    settings.albers = {albers[0], albers[1], albers[2], albers[3]};
    const FourFields aoi = aoiWindow().fields();
    settings.areaOfInterest = {aoi[0], aoi[1], aoi[2], aoi[3]};
    applyProjectionChoices(settings);
    return settings;
}

void MainWindow::createBatch() {
    const RunSettings settings = runSettings();
    // Stored before anything is written, so a failing run keeps them too.
    storeRunChoices();
    if (sourceFolderThere(QStringLiteral("Create Batch"))) {
        launcher_->createBatch(settings);
    }
}

void MainWindow::runBatch() {
    if (launcher_->raiseUnfinishedRun()) {
        return;
    }
    const RunSettings settings = runSettings();
    storeRunChoices();
    if (sourceFolderThere(QStringLiteral("Run"))) {
        launcher_->run(settings, FullTick(chkOverwrite));
    }
}

AreaOfInterestWindow& MainWindow::aoiWindow() {
    if (aoiWindow_ == nullptr) {
        aoiWindow_ = std::make_unique<AreaOfInterestWindow>(store_);
        connect(aoiWindow_.get(), &AreaOfInterestWindow::left, this, &QWidget::show);
        // The label says whether the next run applies an area, whatever changed the fields.
        connect(aoiWindow_.get(), &AreaOfInterestWindow::fieldsChanged, this,
                &MainWindow::showAoiStatus);
    }
    return *aoiWindow_;
}

AlbersWindow& MainWindow::albersWindow() {
    if (albersWindow_ == nullptr) {
        albersWindow_ = std::make_unique<AlbersWindow>(store_);
        connect(albersWindow_.get(), &AlbersWindow::left, this, &QWidget::show);
    }
    return *albersWindow_;
}

void MainWindow::openAoiWindow() {
    hide();
    const std::string source = TextOf(txtSourceDir);
    aoiWindow().showTilesOf(source.empty() ? QString()
                                           : QString::fromStdString(AbsoluteFolderText(source)));
    aoiWindow().showKeptTiles(granuleRow->choice());
    aoiWindow().open();
}

void MainWindow::openAlbersWindow() {
    hide();
    albersWindow().open();
}

void MainWindow::openLink() {
    dialogs_.links.open(DocumentationUrl(QCoreApplication::applicationDirPath()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Disabled while a run is planned and written off the GUI thread: that work ends first.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // The dialogs are hidden whenever this window can be closed. Hiding rather than closing
    // them keeps their close handling, which would bring this window back, out of the way.
    if (aoiWindow_ != nullptr) {
        aoiWindow_->hide();
    }
    if (albersWindow_ != nullptr) {
        albersWindow_->hide();
    }
    event->accept();
}

} // namespace quarvel
