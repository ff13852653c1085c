// compare-geotiffs A.tif B.tif
//
// Compares two single-band GeoTIFFs as gdalwarp's and quarvel-warp's outputs of one layer:
// size, geotransform, CRS (the same by OSRIsSame), data type, nodata, PIXELTYPE and the
// dataset's and band's metadata must be the same (but the ACQUISITION_DATE and TILE items
// quarvel-warp adds); then the pixels are counted. Prints
//   pixels N equal E
// and exits 0 when the rest is the same, 1 (saying what differs) when it is not, 2 when a
// file cannot be read.

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The items of a metadata list but those quarvel-warp adds of its own (the granule's date and
// tile), which gdalwarp's outputs lack.
std::string MetadataText(char** list) {
    std::string text;
    for (int i = 0; list != nullptr && list[i] != nullptr; ++i) {
        const std::string item = list[i];
        if (item.rfind("ACQUISITION_DATE=", 0) != 0 && item.rfind("TILE=", 0) != 0) {
            text += item + "\n";
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compare-geotiffs A.tif B.tif\n");
        return 2;
    }
    GDALAllRegister();
    GDALDatasetH a = GDALOpen(argv[1], GA_ReadOnly);
    GDALDatasetH b = GDALOpen(argv[2], GA_ReadOnly);
    if (a == nullptr || b == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", a == nullptr ? argv[1] : argv[2]);
        return 2;
    }
    std::vector<std::string> differences;
    const int width = GDALGetRasterXSize(a), height = GDALGetRasterYSize(a);
    if (width != GDALGetRasterXSize(b) || height != GDALGetRasterYSize(b)) {
        differences.push_back("size");
    }
    if (GDALGetRasterCount(a) != 1 || GDALGetRasterCount(b) != 1) {
        differences.push_back("band count");
    }
    double ta[6], tb[6];
    GDALGetGeoTransform(a, ta);
    GDALGetGeoTransform(b, tb);
    for (int i = 0; i < 6; ++i) {
        if (ta[i] != tb[i]) {
            differences.push_back("geotransform");
            break;
        }
    }
    OGRSpatialReferenceH sa = OSRNewSpatialReference(GDALGetProjectionRef(a));
    OGRSpatialReferenceH sb = OSRNewSpatialReference(GDALGetProjectionRef(b));
    if (sa == nullptr || sb == nullptr || !OSRIsSame(sa, sb) ||
        std::string(GDALGetProjectionRef(a)) != GDALGetProjectionRef(b)) {
        differences.push_back("CRS");
    }
    OSRDestroySpatialReference(sa);
    OSRDestroySpatialReference(sb);
    GDALRasterBandH ba = GDALGetRasterBand(a, 1), bb = GDALGetRasterBand(b, 1);
    if (GDALGetRasterDataType(ba) != GDALGetRasterDataType(bb)) {
        differences.push_back("data type");
    }
    int hasA = 0, hasB = 0;
    const double na = GDALGetRasterNoDataValue(ba, &hasA);
    const double nb = GDALGetRasterNoDataValue(bb, &hasB);
    if (hasA != hasB || (hasA && na != nb)) {
        differences.push_back("nodata");
    }
    if (MetadataText(GDALGetMetadata(ba, "IMAGE_STRUCTURE")) !=
        MetadataText(GDALGetMetadata(bb, "IMAGE_STRUCTURE"))) {
        differences.push_back("image structure (PIXELTYPE, compression)");
    }
    if (MetadataText(GDALGetMetadata(a, nullptr)) != MetadataText(GDALGetMetadata(b, nullptr)) ||
        MetadataText(GDALGetMetadata(ba, nullptr)) != MetadataText(GDALGetMetadata(bb, nullptr))) {
        differences.push_back("metadata");
    }
    long equal = 0;
    if (width == GDALGetRasterXSize(b) && height == GDALGetRasterYSize(b)) {
        std::vector<double> pa(static_cast<std::size_t>(width) * height), pb(pa.size());
        if (GDALRasterIO(ba, GF_Read, 0, 0, width, height, pa.data(), width, height, GDT_Float64, 0,
                         0) != CE_None ||
            GDALRasterIO(bb, GF_Read, 0, 0, width, height, pb.data(), width, height, GDT_Float64, 0,
                         0) != CE_None) {
            std::fprintf(stderr, "cannot read the pixels\n");
            return 2;
        }
        for (std::size_t i = 0; i < pa.size(); ++i) {
            equal += pa[i] == pb[i] ? 1 : 0;
        }
    }
    std::printf("pixels %ld equal %ld\n", static_cast<long>(width) * height, equal);
    GDALClose(a);
    GDALClose(b);
    for (const std::string& difference : differences) {
        std::fprintf(stderr, "differs: %s\n", difference.c_str());
    }
    return differences.empty() ? 0 : 1;
}
