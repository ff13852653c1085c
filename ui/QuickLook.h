#pragma once

#include "granule/RasterBand.h"

#include <QImage>

namespace quarvel {

// A grey picture of `band`, stretched between its 2nd and 98th percentiles (values below
// black, above white), nodata transparent; a null image for an empty band or one of nodata
// only.
QImage QuickLookImage(const RasterBand& band);

} // namespace quarvel
