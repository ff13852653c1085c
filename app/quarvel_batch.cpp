/*
 * Gathers what a run from the terminal needs and hands it to RunCommandLine, whose result becomes
 * the exit code. The two build switches decide how much is handed over: without the granule
 * reader, gdal is given only the two program paths.
 */
#include "app/Arguments.h"
#include "app/CommandLine.h"

#ifdef QUARVEL_WITH_STORED_SETTINGS
#include "settings/StoredStartingChoices.h"
#endif

#ifdef QUARVEL_WITH_GRANULE_READER
#include "granule/GdalCrs.h"
#include "granule/GdalGranuleReader.h"
#include "granule/GdalInstallation.h"
#include "stack/StackVrt.h"
#endif

#include <iostream>

int main(int argc, char** argv) {
    const quarvel::Utf8Console console;
#ifdef QUARVEL_WITH_STORED_SETTINGS
    const quarvel::StoredChoicesLoader loadStored = quarvel::LoadStoredStartingChoices;
#else
    const quarvel::StoredChoicesLoader loadStored;
#endif
    quarvel::GdalAccess gdal;
    gdal.qualityProgram = quarvel::ProgramBesideThisOneIfThere("quarvel-quality");
    gdal.warpProgram = quarvel::ProgramBesideThisOne("quarvel-warp");
#ifdef QUARVEL_WITH_GRANULE_READER
    const quarvel::GdalGranuleReader reader;
    // Only the address is stored, so the reader has to stay in main's own scope until
    // RunCommandLine returns.
    gdal.reader = &reader;
    gdal.checks = quarvel::GdalInstallationWarnings;
    gdal.crsProblem = quarvel::CrsProblem;
    gdal.writeStack = quarvel::WriteStackVrt;
#endif
    return quarvel::RunCommandLine(quarvel::ProgramArguments(argc, argv), std::cout, std::cerr,
                                   loadStored, gdal);
}
