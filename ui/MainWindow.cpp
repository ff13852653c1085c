#include "ui/MainWindow.h"

#include "cluster/SlurmWriter.h"
#include "core/BatchError.h"
#include "core/CreateBatch.h"
#include "core/Defaults.h"
#include "core/DiskFileSystem.h"
#include "core/FolderText.h"
#include "core/MrtLocation.h"
#include "core/Plan.h"
#include "core/ProductTypes.h"
#include "core/ScriptWriter.h"
#include "core/engine/Engines.h"
#include "run/JobRunner.h"
#include "run/ProcessLauncher.h"
#include "settings/StoredChoices.h"
#include "ui/AlbersWindow.h"
#include "ui/AppIcon.h"
#include "ui/AreaOfInterestWindow.h"
#include "ui/BackgroundGranuleRead.h"
#include "ui/Controls.h"
#include "ui/Documentation.h"
#include "ui/LayerList.h"
#include "ui/LinkLabel.h"
#include "ui/OffThread.h"
#include "ui/RunWindow.h"
#include "ui/SlurmWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>

namespace quarvel {

const char* const MainWindow::LinkCaption = "Documentation";

namespace {

#ifdef Q_OS_WIN
const QString ResampleProgram = QStringLiteral("resample.exe");
#else
const QString ResampleProgram = QStringLiteral("resample");
#endif

std::string TextOf(const QLineEdit* box) {
    return box->text().toStdString();
}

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

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* text, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

QRadioButton* MakeOption(QWidget* parent, const char* name, const char* text, bool checked) {
    auto* option = new QRadioButton(QString::fromUtf8(text), parent);
    option->setObjectName(QString::fromLatin1(name));
    option->setChecked(checked);
    return option;
}

QComboBox* MakeList(QWidget* parent, const char* name, bool editable) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(editable);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

QString Plural(std::size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString SummaryText(const RunSummary& summary) {
    QString text = QStringLiteral("%1, %2, %3 written.\nScript: %4")
                       .arg(Plural(summary.folders, "folder", "folders"),
                            Plural(summary.granules, "granule", "granules"),
                            Plural(summary.filesWritten, "file", "files"),
                            QString::fromStdString(summary.batchPath));
    // A tree of thousands of empty folders warns once per folder; the box shows the first
    // few and counts the rest, so it stays on the screen.
    constexpr std::size_t shownWarnings = 10;
    const std::size_t shown = std::min(summary.warnings.size(), shownWarnings);
    for (std::size_t i = 0; i < shown; ++i) {
        text += QStringLiteral("\nWarning: ") + QString::fromStdString(summary.warnings[i]);
    }
    if (summary.warnings.size() > shown) {
        text += QStringLiteral("\n... and %1 more warnings.").arg(summary.warnings.size() - shown);
    }
    return text;
}

} // namespace

MainWindow::MainWindow(SettingsStore& store, const UserDialogs& dialogs,
                       const GranuleReader* reader, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      store_(store), dialogs_(dialogs), reader_(reader) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Create batch"));
    setWindowIcon(AppIcon());
    buildControls();
    layOutControls();
    orderTabs();
    connectHandlers();
    loadStoredChoices();
    chooseFirstEngine();
    showEngineFields();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    const MainChoices designed = InitialMainChoices();
    Label3 = MakeLabel(this, "Label3", "Path to MRT (resample.exe)");
    txtMRTDir = MakeField(this, "txtMRTDir", designed.txtMRTDir.c_str());
    cmdBrowseMRT = MakeButton(this, "cmdBrowseMRT", "...");
    Label1 = MakeLabel(this, "Label1", "Choose HDF files folder:");
    txtSourceDir = MakeField(this, "txtSourceDir", designed.txtSourceDir.c_str());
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
    cmbRes->setEditText(QStringLiteral("Resolution"));
    cmbImgType = MakeList(this, "cmbImgType", false);
    Label6 = MakeLabel(this, "Label6", "Import/no import bands (example: 1 0 1)");
    txtBands = MakeField(this, "txtBands", designed.txtBands.c_str());
    chkOverwrite = MakeCheckBox(this, "chkOverwrite", "Overwrite existing files", false);
    chkMosaic = MakeCheckBox(this, "chkMosaic", "Mosaic then Reproject", false);
    chkRemoveHDFs = MakeCheckBox(this, "chkRemoveHDFs", "Remove temporary HDFs and prms", true);
    start = MakeButton(this, "start", "Create Batch");
    cmdRun = MakeButton(this, "cmdRun", "Run");
    lblScript = MakeLabel(this, "lblScript", "Script:");
    cmbScript = MakeList(this, "cmbScript", false);
    cmbScript->addItem(QStringLiteral("Windows batch"), static_cast<int>(ScriptType::WindowsBatch));
    cmbScript->addItem(QStringLiteral("POSIX shell"), static_cast<int>(ScriptType::PosixShell));
    cmbScript->addItem(QStringLiteral("SLURM cluster"), static_cast<int>(ScriptType::Slurm));
    cmdSlurm = MakeButton(this, "cmdSlurm", "SLURM options...");
    cmbScript->setCurrentIndex(
        cmbScript->findData(static_cast<int>(ReadScriptType(store_, &storeWarnings_))));
    lblEngine = MakeLabel(this, "lblEngine", "Engine:");
    cmbEngine = MakeList(this, "cmbEngine", false);
    const auto text = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    for (const Engine* engine : AllEngines()) {
        cmbEngine->addItem(text(engine->displayName()), text(engine->key()));
    }
    cmbEngine->setCurrentIndex(
        cmbEngine->findData(text(ReadEngine(store_, &storeWarnings_).key())));
    lblGdalDir = MakeLabel(this, "lblGdalDir", "Path to GDAL programs (gdalwarp)");
    txtGdalDir = MakeField(this, "txtGdalDir", "");
    txtGdalDir->setPlaceholderText(QStringLiteral("optional: PATH"));

    lstLayers = new LayerList(this);
    lstLayers->setObjectName(QStringLiteral("lstLayers"));
    lblLayersHint = MakeLabel(this, "lblLayersHint",
                              "The layers of the folder's first granule show here once it is "
                              "chosen.");
    lblLayersHint->setWordWrap(true);
    lblLayersHint->setAlignment(Qt::AlignCenter);
    lblLayersHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblLayersHint->setEnabled(false);
    lblLayersHint->setVisible(reader_ != nullptr);
    lblLayerNote = MakeLabel(this, "lblLayerNote", "");
    // A long note wraps onto a second line rather than widening the window.
    lblLayerNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lblLayerNote->setWordWrap(true);
    lblLayerNote->setFixedHeight(2 * lblLayerNote->fontMetrics().lineSpacing() + 2);
    lblLayerNote->hide();
    if (reader_ != nullptr) {
        granuleRead_ = new BackgroundGranuleRead(*reader_, this);
        // The list and its note have their room from the start, so the window keeps its size
        // and no button moves under the pointer when the layers appear.
        for (QWidget* reserved :
             {static_cast<QWidget*>(lstLayers), static_cast<QWidget*>(lblLayerNote)}) {
            QSizePolicy policy = reserved->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            reserved->setSizePolicy(policy);
        }
    }

    auto* link = new LinkLabel(QString::fromLatin1(LinkCaption), this);
    link->setObjectName(QStringLiteral("Label2"));
    const QUrl documentation = DocumentationUrl(QCoreApplication::applicationDirPath());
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
    Label2 = link;
}

void MainWindow::layOutControls() {
    // The small "..." buttons keep to their caption's width; the boxes take the rest.
    for (QPushButton* button : {cmdBrowseMRT, cmdBrowseSourceDir, cmdAlbersParams}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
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
    albersRow->addStretch();

    auto* choices = new QGridLayout;
    choices->addWidget(optGeogr, 0, 0);
    choices->addWidget(cmdAOI, 0, 1);
    choices->addLayout(albersRow, 1, 0);
    choices->addWidget(lblAOI, 1, 1);
    choices->addWidget(optSin, 2, 0);
    choices->addWidget(Label4, 3, 0);
    choices->addWidget(Label5, 3, 1);
    choices->addWidget(cmbRes, 4, 0);
    choices->addWidget(cmbImgType, 4, 1);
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

    auto* window = new QVBoxLayout(this);
    window->addWidget(Label3);
    window->addLayout(mrtRow);
    window->addLayout(gdalRow);
    window->addWidget(Label1);
    window->addLayout(sourceRow);
    window->addLayout(choices);
    window->addWidget(Label6);
    window->addWidget(txtBands);
    // The hint holds the list's place until there are layers to show.
    auto* layerPlace = new QGridLayout;
    layerPlace->addWidget(lstLayers, 0, 0);
    layerPlace->addWidget(lblLayersHint, 0, 0, Qt::AlignCenter);
    window->addLayout(layerPlace);
    window->addWidget(lblLayerNote);
    window->addWidget(chkOverwrite);
    window->addWidget(chkMosaic);
    window->addWidget(chkRemoveHDFs);
    window->addLayout(scriptRow);
    window->addLayout(startRow);
    // The window takes its size from its controls, and the user cannot change it.
    window->setSizeConstraint(QLayout::SetFixedSize);
}

void MainWindow::orderTabs() {
    QWidget* const order[] = {start,         cmdRun,          txtSourceDir, cmdBrowseSourceDir,
                              chkOverwrite,  optGeogr,        optAlbers,    chkMosaic,
                              cmbImgType,    cmbRes,          txtMRTDir,    cmdBrowseMRT,
                              txtGdalDir,    txtBands,        cmdAOI,       optSin,
                              chkRemoveHDFs, cmdAlbersParams, cmbScript,    cmbEngine};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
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
    choices.txtSourceDir = TextOf(txtSourceDir);
    choices.txtMRTDir = TextOf(txtMRTDir);
    choices.txtBands = TextOf(txtBands);
    choices.productIndex = cmbImgType->currentIndex();
    choices.productBandCount = productBandCount_;
    RestoreMainChoices(store_, choices);
    if (choices.txtMRTDir.empty()) {
        // Nothing picked yet: where MRT's own variables say MRT is.
        choices.txtMRTDir = InstalledMrt().programs;
    }

    txtSourceDir->setText(QString::fromStdString(choices.txtSourceDir));
    txtMRTDir->setText(QString::fromStdString(choices.txtMRTDir));
    txtGdalDir->setText(QString::fromStdString(store_.read(keys::GdalDir)));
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
    txtBands->setText(QString::fromStdString(choices.txtBands));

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

void MainWindow::changeEngine() {
    StoreEngine(store_, *FindEngine(cmbEngine->currentData().toString().toStdString()));
    showEngineFields();
}

void MainWindow::showEngineFields() {
    const bool gdal = cmbEngine->currentData().toString() == QStringLiteral("gdal");
    for (QWidget* mrt : std::initializer_list<QWidget*>{Label3, txtMRTDir, cmdBrowseMRT}) {
        mrt->setEnabled(!gdal);
    }
    lblGdalDir->setEnabled(gdal);
    txtGdalDir->setEnabled(gdal);
}

QString MainWindow::findProgram(const QString& program) const {
    return dialogs_.programs != nullptr ? dialogs_.programs->find(program)
                                        : QStandardPaths::findExecutable(program);
}

void MainWindow::chooseFirstEngine() {
    if (!store_.read(keys::Engine).empty() || !txtMRTDir->text().isEmpty() ||
        !findProgram(ResampleProgram).isEmpty()) {
        return;
    }
    if (!findProgram(QStringLiteral("gdalwarp")).isEmpty()) {
        // Shown, not stored: a later start that finds MRT offers it again.
        cmbEngine->setCurrentIndex(cmbEngine->findData(QStringLiteral("gdal")));
    }
}

void MainWindow::browseMrt() {
    const QString filter = QStringLiteral("MODIS Reprojection tool's resample (resample.exe)  (") +
                           ResampleProgram + QLatin1Char(')');
    const QString fileName = dialogs_.filePicker.chooseFile(this, filter);
    if (fileName.isEmpty()) {
        return;
    }
    const std::string folder =
        StoreMrtProgram(store_, QDir::toNativeSeparators(fileName).toStdString());
    txtMRTDir->setText(QString::fromStdString(folder));
}

void MainWindow::browseSourceDir() {
    FolderPicker& picker = dialogs_.folderPicker;
    picker.setPrompt(QStringLiteral("Choose source files folder"));
    picker.setFolder(QString::fromStdString(store_.read(keys::SourceDir)));
    if (picker.show(this)) {
        const QString first = picker.firstReportedPath();
        const QString reference = picker.referencePath(0);
        const QString second = picker.secondReportedPath();
        picker.setFolder(first != reference && !second.isEmpty() ? second : first);
    }
    const std::string folder = QDir::toNativeSeparators(picker.folder()).toStdString();
    const char separator = QDir::separator().toLatin1();
    txtSourceDir->setText(QString::fromStdString(StoreSourceDir(store_, folder, separator)));
    readLayers();
}

void MainWindow::readLayers() {
    const std::string folder = TextOf(txtSourceDir);
    // Return and then leaving the box confirm one folder once.
    if (granuleRead_ == nullptr || folder.empty() || folder == layersRequestedFor_) {
        return;
    }
    layersRequestedFor_ = folder;
    lblLayerNote->setText(QStringLiteral("Reading the layers of the first granule..."));
    lblLayerNote->setToolTip(QString());
    lblLayerNote->show();
    granuleRead_->start(AbsoluteFolderText(folder));
}

void MainWindow::showLayers(const QString& granulePath, const GranuleInfo& info) {
    const auto entry =
        std::find(ProductListEntries.begin(), ProductListEntries.end(), info.product);
    if (entry != ProductListEntries.end()) {
        // As if the user had chosen it: its pattern and the stored "MODType" follow.
        cmbImgType->setCurrentIndex(static_cast<int>(entry - ProductListEntries.begin()));
        changeProduct();
    }
    // The file knows its layers better than the product table does.
    productBandCount_ = info.layers.size();
    lstLayers->setLayers(info.layers);
    lstLayers->showPattern(TextOf(txtBands));
    lblLayersHint->setVisible(reader_ != nullptr && lstLayers->count() == 0);
    const QString product = info.product.empty() ? QStringLiteral("no product name")
                                                 : QString::fromStdString(info.product);
    lblLayerNote->setText(QStringLiteral("%1: %2 layers, read from %3")
                              .arg(product)
                              .arg(info.layers.size())
                              .arg(QFileInfo(granulePath).fileName()));
    lblLayerNote->setToolTip(QDir::toNativeSeparators(granulePath));
}

void MainWindow::showLayerProblem(const QString& problem) {
    lstLayers->setLayers({});
    lblLayersHint->setVisible(reader_ != nullptr);
    const QString note = QStringLiteral("Layers not read: ") + problem;
    lblLayerNote->setText(note);
    lblLayerNote->setToolTip(note);
}

void MainWindow::storeRunChoices() {
    StoreRunChoices(
        store_, {TextOf(txtSourceDir), TextOf(txtMRTDir), TextOf(txtGdalDir), TextOf(txtBands)});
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
    settings.projection = optGeogr->isChecked()    ? Projection::Geographic
                          : optAlbers->isChecked() ? Projection::Albers
                          : optSin->isChecked()    ? Projection::Sinusoidal
                                                   : Projection::None;
    settings.mosaic = AnyTick(chkMosaic);
    settings.removeIntermediates = FullTick(chkRemoveHDFs);
    settings.scriptType = static_cast<ScriptType>(cmbScript->currentData().toInt());
    settings.engine = FindEngine(cmbEngine->currentData().toString().toStdString());
    if (!txtGdalDir->text().isEmpty()) {
        settings.gdalFolder = AbsoluteFolderText(TextOf(txtGdalDir));
    }
    settings.productBandCount = productBandCount_;
    if (settings.scriptType == ScriptType::Slurm) {
        settings.cluster = ReadClusterOptions(store_);
    }
    settings.overwrite = AnyTick(chkOverwrite);
    settings.previousProjection = lastProjection_;

    const FourFields albers = albersWindow().fields();
    settings.albers = {albers[0], albers[1], albers[2], albers[3]};
    const FourFields aoi = aoiWindow().fields();
    settings.areaOfInterest = {aoi[0], aoi[1], aoi[2], aoi[3]};
    return settings;
}

void MainWindow::createBatch() {
    const RunSettings settings = runSettings();
    // Stored before anything is written, so a failing run keeps them too.
    storeRunChoices();
    if (!sourceFolderThere(QStringLiteral("Create Batch"))) {
        return;
    }
    const QString failed = QStringLiteral("Create Batch failed; the files written so far stay.");
    try {
        // Off this thread: with a reader every granule of the tree is read, which for a large
        // tree takes long. GDAL's steps need the layers, which the reader gives.
        RunSummary summary = WaitOffThread(*this, [&settings, reader = reader_] {
            DiskFileSystem disk;
            Plan plan;
            return settings.scriptType == ScriptType::Slurm
                       ? CreateBatch(settings, disk, plan, reader, SlurmPlanOutput(settings))
                       : CreateBatch(settings, disk, plan, reader);
        });
        // What the store held that the window could not take, told with the first run.
        summary.warnings.insert(summary.warnings.begin(), storeWarnings_.begin(),
                                storeWarnings_.end());
        storeWarnings_.clear();
        lastProjection_ = summary.projection;
        dialogs_.messages.inform(this, QStringLiteral("Done!"), SummaryText(summary));
    } catch (const BatchError& error) {
        dialogs_.messages.reportError(this, failed, QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        dialogs_.messages.reportError(this, failed, QString::fromLocal8Bit(error.what()));
    }
}

void MainWindow::runBatch() {
    if (runWindow_ != nullptr && !runWindow_->finished()) {
        runWindow_->show();
        runWindow_->raise();
        return;
    }
    const RunSettings settings = runSettings();
    storeRunChoices();
    if (!sourceFolderThere(QStringLiteral("Run"))) {
        return;
    }
    const QString failed = QStringLiteral("Run failed; the files written so far stay.");
    const std::unique_ptr<ScriptWriter> native = MakeScriptWriter(NativeScriptType);
    if (settings.scriptType != NativeScriptType) {
        dialogs_.messages.reportError(
            this, failed,
            QStringLiteral("Run starts MRT on this system, whose script is %1: choose it first.")
                .arg(QString::fromStdString(native->scriptName(settings.mosaic))));
        return;
    }
    try {
        Plan plan;
        std::vector<std::string> missing;
        RunSummary summary = WaitOffThread(*this, [&settings, &plan, &missing, reader = reader_] {
            DiskFileSystem disk;
            RunSummary written = CreateBatch(settings, disk, plan, reader);
            missing = MissingPrograms(plan, *MakeSystemLauncher());
            return written;
        });
        summary.warnings.insert(summary.warnings.begin(), storeWarnings_.begin(),
                                storeWarnings_.end());
        storeWarnings_.clear();
        lastProjection_ = summary.projection;
        if (!missing.empty()) {
            const QString program = settings.engine->key() == "gdal"
                                        ? QStringLiteral("GDAL's program %1 is not there")
                                        : QStringLiteral("MRT's program %1 is not there");
            dialogs_.messages.reportError(this, failed,
                                          (program + QStringLiteral("; no job was run."))
                                              .arg(QString::fromStdString(missing.front())));
            return;
        }
        RunOptions options;
        options.jobs = std::max(1u, std::thread::hardware_concurrency());
        options.overwrite = FullTick(chkOverwrite);
        options.separator = native->separator();
        options.host = native->host();
        QStringList notes;
        for (const std::string& warning : summary.warnings) {
            notes.push_back(QString::fromStdString(warning));
        }
        runWindow_.reset();
        runWindow_ = std::make_unique<RunWindow>(std::move(plan), options, dialogs_.links, notes);
        runWindow_->setRasterReader(rasterReader_);
        runWindow_->show();
        runWindow_->start();
    } catch (const BatchError& error) {
        dialogs_.messages.reportError(this, failed, QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        dialogs_.messages.reportError(this, failed, QString::fromLocal8Bit(error.what()));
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
