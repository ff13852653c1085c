#pragma once

#include "core/RunSettings.h"
#include "granule/RasterBand.h"
#include "ui/UserDialogs.h"
#include "workflow/Workflow.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace quarvel {

class RunWindow;

// What the main window's "Create Batch" and "Run" do with the settings it turned its controls
// into: the run is written through the workflow off the GUI thread (the window takes no input
// meanwhile), then its summary is shown, or its jobs start in a run window. It keeps what one
// run leaves for the next: the projection lines, and the store's warnings until a run told
// them.
class RunLauncher {
public:
    RunLauncher(QWidget& window, const UserDialogs& dialogs, GdalAccess gdal);
    ~RunLauncher();

    const GranuleReader* granuleReader() const { return gdal_.reader; }
    const std::string& qualityProgram() const { return gdal_.qualityProgram; }
    void setGranuleReader(const GranuleReader* reader) { gdal_.reader = reader; }
    void setRasterReader(const RasterReader* reader) { rasterReader_ = reader; }

    // Told with the next run's summary.
    void addStoreWarnings(const std::vector<std::string>& warnings);
    // The projection lines of the last run's parameter files, for the next run to keep.
    const ProjectionLines& lastProjection() const { return lastProjection_; }

    void createBatch(const RunSettings& settings);
    // `overwrite`: every job runs again, records or not.
    void run(const RunSettings& settings, bool overwrite);
    // The window of the last run started, else null.
    RunWindow* runWindow() const { return runWindow_.get(); }
    // Whether a run window's jobs still run: it is shown again.
    bool raiseUnfinishedRun();

private:
    // The run written, with its warnings, or null after the error was shown.
    std::unique_ptr<WrittenRun> write(const RunSettings& settings, bool forRunning,
                                      const QString& failed);
    // Whether gdalinfo is there, for the GDAL engine without the library's reader.
    bool gdalinfoThere(const RunSettings& settings) const;

    QWidget& window_;
    UserDialogs dialogs_;
    GdalAccess gdal_;
    const RasterReader* rasterReader_ = nullptr;
    std::vector<std::string> storeWarnings_;
    ProjectionLines lastProjection_;
    std::unique_ptr<RunWindow> runWindow_;
};

} // namespace quarvel
