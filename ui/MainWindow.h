#pragma once

#include "core/GranuleInfo.h"
#include "core/GranuleReader.h"
#include "core/RunSettings.h"
#include "granule/RasterBand.h"
#include "settings/SettingsStore.h"
#include "ui/UserDialogs.h"
#include "workflow/Workflow.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quarvel {

class QualityRow;
class RunLauncher;
class RunWindow;
class AreaOfInterestWindow;
class BackgroundGranuleRead;
class GranuleChoiceRow;
class LayerList;
class AlbersWindow;
class ProjectionWindow;
class SlurmWindow;
class OutputRows;

// "Create batch", the main window: every choice of a run, the pickers that store the two
// folders, the product list that proposes a band pattern, and the "Create Batch" button. It
// keeps what one run leaves for the next and creates the two dialogs on first use. The dialogs are
// windows of their own (each with its taskbar entry while the main window is hidden), owned by this
// window and ended with it.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // With the GDAL library's reader, choosing a source folder reads its first granule's layers
    // (off this thread) into a layer list beside the band pattern; without one the window has
    // no list, and the GDAL engine reads the layers through gdalinfo where it is found.
    MainWindow(SettingsStore& store, const UserDialogs& dialogs, GdalAccess gdal = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The dialogs once created (by their first opening or the first run), else null.
    AreaOfInterestWindow* aoiWindowIfCreated() const { return aoiWindow_.get(); }
    AlbersWindow* albersWindowIfCreated() const { return albersWindow_.get(); }
    // The window of the last run started with "Run", else null.
    RunWindow* runWindowIfCreated() const;

    // The band count of the product last chosen (0 before any was), which runs use.
    std::size_t productBandCount() const { return productBandCount_; }

    // What a run is asked to do, as the controls and the dialogs' fields stand.
    RunSettings runSettings();

    // What reads the granules' layers, which the GDAL engine needs; none by default.
    void setGranuleReader(const GranuleReader* reader);
    // What reads an output for the run summary's quick look; none by default.
    void setRasterReader(const RasterReader* reader);

    // What the link label shows; it opens the documentation (DocumentationUrl).
    static const char* const LinkCaption;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void layOutControls();
    void orderTabs();
    void connectHandlers();

    // Restores the stored choices and fills both lists, at start.
    void loadStoredChoices();
    // The pixel sizes of the projection chosen; a projection click changes nothing else.
    void fillResolutions();
    // The folders and the band pattern as a run uses them, for the next start.
    void storeRunChoices();
    // "AOI status: yes" exactly when the area-of-interest fields hold an area the next run
    // applies.
    void showAoiStatus();
    void changeProduct();
    void changeScriptType();
    void showSlurmButton();
    void openSlurmWindow();
    void changeEngine();
    // Greys the program fields the chosen engine does not use.
    void showEngineFields();
    // With no engine stored, GDAL when no MRT is known or on PATH and GDAL's programs are.
    void chooseFirstEngine();
    QString findProgram(const QString& program) const;
    void browseMrt();
    void browseSourceDir();
    // Whether the source folder is there; otherwise says so for `action` and that nothing
    // was written.
    bool sourceFolderThere(const QString& action);
    void createBatch();
    // Create Batch, then the jobs run in the run window.
    void runBatch();
    void openAoiWindow();
    void openAlbersWindow();
    void openLink();
    // The layers of the source folder's first granule: read when a folder is picked or
    // typed, then shown, with the product they name chosen.
    void readLayers();
    void showLayers(const QString& granulePath, const GranuleInfo& info);
    void showLayerProblem(const QString& problem);

    AreaOfInterestWindow& aoiWindow();
    AlbersWindow& albersWindow();

    SettingsStore& store_;
    UserDialogs dialogs_;
    std::size_t productBandCount_ = 0;
    // What the store held that the controls could not take, until the launcher has it.
    std::vector<std::string> storeWarnings_;
    std::unique_ptr<RunLauncher> launcher_;
    std::unique_ptr<AreaOfInterestWindow> aoiWindow_;
    std::unique_ptr<AlbersWindow> albersWindow_;
    BackgroundGranuleRead* granuleRead_ = nullptr;
    std::string layersRequestedFor_;

    QLabel* Label3 = nullptr;
    QLineEdit* txtMRTDir = nullptr;
    QPushButton* cmdBrowseMRT = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtSourceDir = nullptr;
    QPushButton* cmdBrowseSourceDir = nullptr;
    QRadioButton* optGeogr = nullptr;
    QPushButton* cmdAOI = nullptr;
    QRadioButton* optAlbers = nullptr;
    QPushButton* cmdAlbersParams = nullptr;
    QLabel* lblAOI = nullptr;
    QRadioButton* optSin = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* cmbRes = nullptr;
    QComboBox* cmbImgType = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* txtBands = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QCheckBox* chkMosaic = nullptr;
    QCheckBox* chkRemoveHDFs = nullptr;
    QPushButton* start = nullptr;
    QPushButton* cmdRun = nullptr;
    QLabel* Label2 = nullptr;
    // The kind of script, beside the designed controls: Windows batch or POSIX shell.
    QLabel* lblScript = nullptr;
    QComboBox* cmbScript = nullptr;
    // The first granule's layers, below the band pattern, and a line on what was read.
    LayerList* lstLayers = nullptr;
    QLabel* lblLayersHint = nullptr;
    QLabel* lblLayerNote = nullptr;
    QPushButton* cmdSlurm = nullptr;
    std::unique_ptr<SlurmWindow> slurmWindow_;
    // The programs the script calls: MRT's, or GDAL's.
    QLabel* lblEngine = nullptr;
    QComboBox* cmbEngine = nullptr;
    // The GDAL engine's quality step.
    QualityRow* qualityRow = nullptr;
    // The folder of GDAL's programs, for the GDAL engine; empty: found on PATH.
    QLabel* lblGdalDir = nullptr;
    QLineEdit* txtGdalDir = nullptr;

    // The projections beyond the designed three, the resampling, the datum and the window of
    // the other projections' parameters (MainWindowProjection.cpp).
    void buildProjectionControls();
    // Puts the options into `choices` from `row` on; returns the first row left free.
    int layOutProjectionOptions(QGridLayout* choices, int row);
    QLayout* projectionRow();
    void connectProjectionHandlers();
    void restoreProjectionChoices();
    // Each projection's option, the designed three first.
    std::array<std::pair<QRadioButton*, Projection>, 6> projectionOptions() const;
    Projection chosenProjection() const;
    void applyProjectionChoices(RunSettings& settings);
    void openProjectionWindow();
    ProjectionWindow& projectionWindow();
    QRadioButton* optUtm = nullptr;
    QRadioButton* optLaea = nullptr;
    QRadioButton* optPolar = nullptr;
    QLabel* lblResampling = nullptr;
    QComboBox* cmbResampling = nullptr;
    QLabel* lblDatum = nullptr;
    QComboBox* cmbDatum = nullptr;
    QPushButton* cmdProjectionParams = nullptr;
    std::unique_ptr<ProjectionWindow> projectionWindow_;

public:
    ProjectionWindow* projectionWindowIfCreated() const { return projectionWindow_.get(); }
    // The output folder, format, compression and stack rows (ui/OutputRows.h).
    OutputRows* outputRows = nullptr;
    // Which granules a run takes: grouping by date, dates, tiles.
    GranuleChoiceRow* granuleRow = nullptr;
};

} // namespace quarvel
