# HDF-EOS 2 over HDF4 as Debian packages it (libhdfeos-dev, libgctp-dev, libhdf4-alt-dev):
# only the test fixtures and the granule benchmark write tiles with it. Defines the target
# quarvel_hdfeos and HDFEOS_FOUND; leaves both out quietly when a piece is missing.
find_path(HDFEOS_INCLUDE_DIR HdfEosDef.h PATH_SUFFIXES hdf x86_64-linux-gnu/hdf)
find_path(HDF4_INCLUDE_DIR mfhdf.h PATH_SUFFIXES hdf)
find_library(HDFEOS_LIBRARY hdfeos)
find_library(GCTP_LIBRARY gctp)
find_library(HDF4_MFHDF_LIBRARY NAMES mfhdfalt)
find_library(HDF4_DF_LIBRARY NAMES dfalt)
find_package(JPEG QUIET)
find_package(ZLIB QUIET)

set(HDFEOS_FOUND OFF)
set(HDFEOS_MISSING "")
foreach(piece HDFEOS_INCLUDE_DIR HDF4_INCLUDE_DIR HDFEOS_LIBRARY GCTP_LIBRARY HDF4_MFHDF_LIBRARY
              HDF4_DF_LIBRARY)
    if(NOT ${piece})
        list(APPEND HDFEOS_MISSING ${piece})
    endif()
endforeach()
if(HDFEOS_INCLUDE_DIR AND NOT EXISTS "${HDFEOS_INCLUDE_DIR}/HdfEosDef.h")
    list(APPEND HDFEOS_MISSING HdfEosDef.h)
endif()
if(NOT JPEG_FOUND)
    list(APPEND HDFEOS_MISSING libjpeg)
endif()
if(NOT ZLIB_FOUND)
    list(APPEND HDFEOS_MISSING zlib)
endif()

if(NOT HDFEOS_MISSING AND NOT CMAKE_CROSSCOMPILING)
    set(HDFEOS_FOUND ON)
    add_library(quarvel_hdfeos INTERFACE)
    target_include_directories(quarvel_hdfeos SYSTEM INTERFACE ${HDFEOS_INCLUDE_DIR}
                                                               ${HDF4_INCLUDE_DIR})
    target_link_libraries(quarvel_hdfeos INTERFACE ${HDFEOS_LIBRARY} ${GCTP_LIBRARY}
        ${HDF4_MFHDF_LIBRARY} ${HDF4_DF_LIBRARY} JPEG::JPEG ZLIB::ZLIB m)
endif()
