# Packages made by CPack from the install rules: a Debian package (cpack -G DEB) on Linux, and
# on Windows an NSIS installer (cpack -G NSIS) of the programs beside the Qt libraries that
# windeployqt puts next to them (docs/windows-build.md).
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VENDOR "The Quarvel developers")
set(CPACK_PACKAGE_CONTACT "The Quarvel developers <quarvel@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quarvel.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "MRT batch scripts and parameter files for folders of MODIS granules")
# CPACK_PACKAGE_VERSION follows project(Quarvel VERSION ...).
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quarvel)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/")

# Debian
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The GDAL engine (--engine gdal) runs gdalwarp and gdalbuildvrt, and scripts/run's example
# gdalinfo and gdal_translate.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS gdal-bin)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quarvel prepares the bulk reprojection of MODIS satellite granules with
NASA's MODIS Reprojection Tool (MRT). For a source folder whose subfolders
hold HDF granules it writes a batch script (POSIX shell or Windows batch)
and, in each subfolder, the MRT parameter files and the mosaic input list.
Running the script has MRT turn every granule, or the mosaic of each
selected band, into a GeoTIFF in the chosen projection, pixel size, band
subset and latitude/longitude window. Quarvel can also run the jobs itself,
several at once and resuming, and do them with GDAL's gdalwarp (gdal-bin)
where there is no MRT.
.
The package holds the window (quarvel) and the command line
(quarvel-batch).")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Windows
if(WIN32)
    set(CPACK_GENERATOR NSIS)
    set(CPACK_NSIS_DISPLAY_NAME Quarvel)
    set(CPACK_NSIS_PACKAGE_NAME "Quarvel ${PROJECT_VERSION}")
    set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
    set(CPACK_NSIS_CONTACT "quarvel@example.org")
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_MODIFY_PATH ON) # offers to put quarvel-batch on the PATH
    set(CPACK_PACKAGE_EXECUTABLES quarvel Quarvel) # the Start menu entry
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\quarvel.exe")
    if(QUARVEL_WITH_QT)
        # windeployqt copies the Qt DLLs and plugins the window needs beside quarvel.exe.
        get_target_property(quarvel_qmake Qt6::qmake IMPORTED_LOCATION)
        get_filename_component(quarvel_qt_bin "${quarvel_qmake}" DIRECTORY)
        find_program(QUARVEL_WINDEPLOYQT windeployqt HINTS "${quarvel_qt_bin}" REQUIRED)
        install(CODE "
            execute_process(COMMAND \"${QUARVEL_WINDEPLOYQT}\" --release --no-translations
                                    --no-system-d3d-compiler --no-opengl-sw
                                    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarvel.exe\"
                            COMMAND_ERROR_IS_FATAL ANY)")
    endif()
    # The compiler's run-time DLLs (MSVC's or MinGW's) beside the programs.
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)
endif()

include(CPack)
