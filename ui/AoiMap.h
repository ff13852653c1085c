#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quarvel {

// A latitude/longitude window: north and south in degrees of latitude, west and east of
// longitude. West greater than east crosses the antimeridian.
struct MapArea {
    double north = 0;
    double west = 0;
    double south = 0;
    double east = 0;
};

// One MODIS sinusoidal tile, by its horizontal and vertical number (h20v02: {20, 2}).
using TileNumber = std::pair<int, int>;

// The tiles named in granule file names by their "hHHvVV" part.
std::set<TileNumber> TilesInNames(const QStringList& names);

// The land outline, the MODIS sinusoidal tile grid (the tiles the source folder holds shaded)
// and the area of interest, on a plate carree world map. Drawing on the map sets a new area,
// dragging inside the area moves it, the wheel zooms around the pointer and the right button
// pans. Only the user's drawing and dragging report the area.
class AoiMap : public QWidget {
    Q_OBJECT

public:
    explicit AoiMap(QWidget* parent = nullptr);

    void setArea(const std::optional<MapArea>& area);
    std::optional<MapArea> area() const { return area_; }
    void setTiles(const std::set<TileNumber>& tiles);
    const std::set<TileNumber>& tiles() const { return tiles_; }
    // The tiles a run keeps, outlined over the grid: those `named` (none: every tile), of
    // them only those the area touches where `fromArea`. Without either nothing is outlined.
    void setTileFilter(std::optional<std::set<TileNumber>> named, bool fromArea);
    std::optional<std::set<TileNumber>> keptTiles() const;

    // Where a longitude and latitude are drawn, in the widget's pixels.
    QPointF toScreen(double lon, double lat) const;
    QPointF toLonLat(const QPointF& screen) const;
    // The area on the screen: two rectangles when it crosses the antimeridian.
    std::vector<QRectF> areaRects() const;
    // The tile outline in longitude and latitude; empty for a tile off the sinusoidal grid.
    static QPolygonF TileOutline(TileNumber tile);

    QSize sizeHint() const override { return {540, 280}; }

signals:
    void areaDrawn(const MapArea& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Gesture { None, Drawing, Moving, Panning };
    double pixelsPerDegree() const;
    QPolygonF onScreen(const QPolygonF& lonLat) const;
    bool insideArea(const QPointF& screen) const;
    void loadLand();

    std::vector<QPolygonF> land_;
    std::set<TileNumber> tiles_;
    std::optional<std::set<TileNumber>> named_;
    bool fromArea_ = false;
    std::optional<MapArea> area_;
    QPointF centre_{0, 0}; // longitude, latitude at the middle of the widget
    double zoom_ = 1;      // 1: the whole world fits the width
    Gesture gesture_ = Gesture::None;
    QPointF pressed_;               // where the gesture began, in longitude and latitude
    QPointF pressedScreen_;         // and in pixels
    std::optional<MapArea> before_; // the area when the gesture began
};

} // namespace quarvel
