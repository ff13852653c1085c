/*
 * Draws a world map in plain longitude and latitude and lets the mouse set, move, zoom and pan on
 * it. The view is a centre and a zoom; toScreen and toLonLat turn these into pixels and back, and
 * both painting and mouse handling go through them. A press picks a gesture, moves change the area
 * or the centre under that gesture, and the release ends it and reports the area by areaDrawn.
 * Setters change state and ask for a repaint but emit nothing, so an owner can feed a reported
 * area back without a loop.
 */
#include "ui/AoiMap.h"

#include "core/plan/GranuleSelection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

// The MODIS sinusoidal grid: 36 x 18 tiles on a sphere (GranuleSelection.h).
constexpr double SphereRadius = SinusoidalRadius;
constexpr double Pi = 3.14159265358979323846;

double Clamp(double value, double low, double high) {
    return std::max(low, std::min(high, value));
}

// A longitude brought into -180..180.
double Wrapped(double lon) {
    // The limits themselves stay as they are: 190 becomes -170, while 180 and -180 are left alone.
    while (lon > 180) {
        lon -= 360;
    }
    while (lon < -180) {
        lon += 360;
    }
    return lon;
}

double Rounded(double value) {
    // Two decimals, so 12.3456 becomes 12.35.
    return std::round(value * 100) / 100;
}

} // namespace

std::set<TileNumber> TilesInNames(const QStringList& names) {
    // The dots on both sides are part of the pattern: "x.h20v02.y" gives {20, 2}, while "h20v02"
    // without them gives nothing. Being static, the expression is built once.
    static const QRegularExpression tile(QStringLiteral("\\.h(\\d\\d)v(\\d\\d)\\."));
    std::set<TileNumber> tiles;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = tile.match(name);
        if (match.hasMatch()) {
            const int h = match.captured(1).toInt();
            const int v = match.captured(2).toInt();
            // Two digits can spell numbers beyond the grid, such as h99, and those are dropped.
            // The set absorbs repeats, so many granules of one tile count once.
            if (h < TileColumns && v < TileRows) {
                tiles.insert({h, v});
            }
        }
    }
    return tiles;
}

AoiMap::AoiMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mapAOI"));
    setFixedSize(sizeHint());
    // Without tracking, move events arrive only while a button is down, so plain hovering does no
    // work.
    setMouseTracking(false);
    setToolTip(QStringLiteral("Draw the area, drag it to move it; the wheel zooms, the right "
                              "button pans"));
    loadLand();
}

void AoiMap::loadLand() {
    QFile file(QStringLiteral(":/map/land-110m.geojson"));
    // Without the outline land_ stays empty, and the map still works with its grid and area.
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QJsonArray features =
        QJsonDocument::fromJson(file.readAll()).object()["features"].toArray();
    const auto addPolygon = [this](const QJsonArray& rings) {
        // A GeoJSON point is longitude first, which matches the x and y that onScreen expects.
        for (const QJsonValue& ring : rings) {
            QPolygonF polygon;
            for (const QJsonValue& point : ring.toArray()) {
                const QJsonArray lonLat = point.toArray();
                polygon << QPointF(lonLat[0].toDouble(), lonLat[1].toDouble());
            }
            land_.push_back(polygon);
        }
    };
    for (const QJsonValue& feature : features) {
        const QJsonObject geometry = feature.toObject()["geometry"].toObject();
        const QJsonArray coordinates = geometry["coordinates"].toArray();
        // A Polygon's coordinates are a list of rings. Anything else is read as a MultiPolygon, a
        // list of such lists, hence the extra loop.
        if (geometry["type"].toString() == QLatin1String("Polygon")) {
            addPolygon(coordinates);
        } else {
            for (const QJsonValue& polygon : coordinates) {
                addPolygon(polygon.toArray());
            }
        }
    }
}

void AoiMap::setArea(const std::optional<MapArea>& area) {
    area_ = area;
    update();
}

void AoiMap::setTiles(const std::set<TileNumber>& tiles) {
    tiles_ = tiles;
    update();
}

double AoiMap::pixelsPerDegree() const {
    // At the fixed width of 540 this is 1.5 pixels per degree at zoom 1 and 60 at zoom 40.
    return width() / 360.0 * zoom_;
}

QPointF AoiMap::toScreen(double lon, double lat) const {
    // Latitude is subtracted because pixels count downwards. At zoom 1 around (0, 0) on a 540 by
    // 280 widget, longitude 10 and latitude 10 land at (285, 125).
    const double scale = pixelsPerDegree();
    return {width() / 2.0 + (lon - centre_.x()) * scale,
            height() / 2.0 - (lat - centre_.y()) * scale};
}

QPointF AoiMap::toLonLat(const QPointF& screen) const {
    // The exact inverse of toScreen. It does not clamp, so a pointer beyond the map's edge gives
    // values past 180 or 90, and callers limit them where it matters.
    const double scale = pixelsPerDegree();
    return {centre_.x() + (screen.x() - width() / 2.0) / scale,
            centre_.y() - (screen.y() - height() / 2.0) / scale};
}

QPolygonF AoiMap::onScreen(const QPolygonF& lonLat) const {
    QPolygonF screen;
    screen.reserve(lonLat.size());
    for (const QPointF& point : lonLat) {
        screen << toScreen(point.x(), point.y());
    }
    return screen;
}

std::vector<QRectF> AoiMap::areaRects() const {
    if (!area_) {
        return {};
    }
    const MapArea& a = *area_;
    const auto rect = [&](double west, double east) {
        return QRectF(toScreen(west, a.north), toScreen(east, a.south)).normalized();
    };
    // West 170 and east -170 give one rectangle from 170 to 180 and another from -180 to -170.
    if (a.west > a.east) {
        return {rect(a.west, 180), rect(-180, a.east)};
    }
    return {rect(a.west, a.east)};
}

void AoiMap::setTileFilter(std::optional<std::set<TileNumber>> named, bool fromArea) {
    named_ = std::move(named);
    fromArea_ = fromArea;
    update();
}

std::optional<std::set<TileNumber>> AoiMap::keptTiles() const {
    if (!named_ && !fromArea_) {
        // No value means that no filter is set. An empty set is a different answer: a filter is
        // set and keeps nothing, as when tiles come from the area but there is no area.
        return std::nullopt;
    }
    std::set<TileNumber> kept;
    if (fromArea_) {
        if (area_) {
            for (const Tile& tile :
                 TilesTouching(area_->north, area_->south, area_->west, area_->east)) {
                if (!named_ || named_->count({tile.h, tile.v}) != 0) {
                    kept.insert({tile.h, tile.v});
                }
            }
        }
        return kept;
    }
    return named_;
}

QPolygonF AoiMap::TileOutline(TileNumber tile) {
    const double left = GridLeft + tile.first * TileSize;
    const double top = GridTop - tile.second * TileSize;
    // A tile's sides curve in longitude and latitude, so each side is traced by 13 points at equal
    // steps of latitude.
    constexpr int samples = 12;
    QPolygonF west;
    QPolygonF east;
    bool onGrid = false;
    for (int i = 0; i <= samples; ++i) {
        const double y = top - TileSize * i / samples;
        const double lat = Clamp(y / SphereRadius, -Pi / 2, Pi / 2);
        // The cosine reaches zero at the poles; the small floor keeps the divisions below finite.
        const double across = SphereRadius * std::max(std::cos(lat), 1e-9);
        const double lonLeft = left / across * 180 / Pi;
        const double lonRight = (left + TileSize) / across * 180 / Pi;
        // The tile counts as on the grid if it overlaps -180 to 180 at one or more of the sampled
        // latitudes. This has to look at the values before they are clamped.
        onGrid = onGrid || (lonLeft < 180 && lonRight > -180);
        const double latDegrees = lat * 180 / Pi;
        west << QPointF(Clamp(lonLeft, -180, 180), latDegrees);
        // West points run from top to bottom, and prepending makes the east ones run from bottom
        // to top, so joining the two goes once around the tile.
        east.prepend(QPointF(Clamp(lonRight, -180, 180), latDegrees));
    }
    return onGrid ? west + east : QPolygonF();
}

void AoiMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0xdd, 0xea, 0xf4));
    painter.setPen(QPen(QColor(0x8a, 0x8a, 0x70), 0.8));
    painter.setBrush(QColor(0xf2, 0xef, 0xe0));
    for (const QPolygonF& ring : land_) {
        painter.drawPolygon(onScreen(ring));
    }

    // A tile's width at the equator in pixels, which is 10 degrees or 15 pixels at zoom 1. Names
    // need more than 44, first reached after five wheel steps in: 1.25 to the fifth is about 3.05,
    // giving about 46 pixels.
    const double tileWidth = TileSize / SphereRadius * 180 / Pi * pixelsPerDegree();
    QFont small = font();
    small.setPointSizeF(std::max(5.0, font().pointSizeF() * 0.7));
    painter.setFont(small);
    for (int v = 0; v < TileRows; ++v) {
        for (int h = 0; h < TileColumns; ++h) {
            const QPolygonF outline = TileOutline({h, v});
            if (outline.isEmpty()) {
                continue;
            }
            const bool held = tiles_.count({h, v}) != 0;
            painter.setPen(QPen(QColor(0x60, 0x70, 0x90, 110), 0.6));
            painter.setBrush(held ? QBrush(QColor(0x2a, 0x7a, 0x2a, 120)) : QBrush(Qt::NoBrush));
            const QPolygonF screen = onScreen(outline);
            painter.drawPolygon(screen);
            if (tileWidth > 44) {
                painter.setPen(QColor(0x30, 0x40, 0x60));
                painter.drawText(screen.boundingRect(), Qt::AlignCenter,
                                 QStringLiteral("h%1v%2")
                                     .arg(h, 2, 10, QLatin1Char('0'))
                                     .arg(v, 2, 10, QLatin1Char('0')));
            }
        }
    }
    if (tileWidth <= 44) {
        // Too small for names: the numbers along the edges, at the equator's columns.
        painter.setPen(QColor(0x30, 0x40, 0x60));
        for (int h = 0; h < TileColumns; h += 3) {
            // The middle of the column at the equator: h18 sits at longitude 5. The label follows
            // the map sideways but stays at the top edge.
            const QPointF at = toScreen(-180 + 10 * h + 5, 0);
            painter.drawText(QRectF(at.x() - 12, 1, 24, 12), Qt::AlignCenter,
                             QStringLiteral("h%1").arg(h));
        }
        for (int v = 0; v < TileRows; v += 2) {
            // The middle of the row: v2 sits at latitude 65. Only the height is used, as the label
            // stays at the left edge.
            const QPointF at = toScreen(-180, 90 - 10 * v - 5);
            painter.drawText(QRectF(2, at.y() - 6, 24, 12), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("v%1").arg(v));
        }
    }

    // The tiles a run keeps, over the grid: a blue edge, filled where no granule is held.
    if (const std::optional<std::set<TileNumber>> kept = keptTiles()) {
        painter.setPen(QPen(QColor(0x1a, 0x4f, 0xc0), 1.6));
        painter.setBrush(QColor(0x1a, 0x4f, 0xc0, 55));
        for (const TileNumber& tile : *kept) {
            const QPolygonF outline = TileOutline(tile);
            if (!outline.isEmpty()) {
                painter.drawPolygon(onScreen(outline));
            }
        }
    }

    painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
    painter.setBrush(QColor(0xd0, 0x20, 0x20, 40));
    for (const QRectF& r : areaRects()) {
        painter.drawRect(r);
    }
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.setFont(small);
    painter.drawText(rect().adjusted(0, 0, -3, -1), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("Land: Natural Earth"));
}

bool AoiMap::insideArea(const QPointF& screen) const {
    for (const QRectF& r : areaRects()) {
        if (r.contains(screen)) {
            return true;
        }
    }
    return false;
}

void AoiMap::mousePressEvent(QMouseEvent* event) {
    pressedScreen_ = event->position();
    pressed_ = toLonLat(pressedScreen_);
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        gesture_ = Gesture::Panning;
    } else if (event->button() == Qt::LeftButton) {
        // Moving can start only when there is an area, so before_ holds a value throughout that
        // gesture.
        gesture_ = area_ && insideArea(pressedScreen_) ? Gesture::Moving : Gesture::Drawing;
        before_ = area_;
    }
}

void AoiMap::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = toLonLat(event->position());
    switch (gesture_) {
    case Gesture::Drawing: {
        MapArea drawn;
        // Taking the larger and smaller values lets the user drag in any direction. It also means
        // that a drawn area never crosses the antimeridian; moving one can.
        drawn.north = Rounded(Clamp(std::max(at.y(), pressed_.y()), -90, 90));
        drawn.south = Rounded(Clamp(std::min(at.y(), pressed_.y()), -90, 90));
        drawn.west = Rounded(Clamp(std::min(at.x(), pressed_.x()), -180, 180));
        drawn.east = Rounded(Clamp(std::max(at.x(), pressed_.x()), -180, 180));
        area_ = drawn;
        break;
    }
    case Gesture::Moving: {
        // The shift is measured from the area at the press, not from the last move, so rounding
        // does not add up along the drag.
        const MapArea& from = *before_;
        const double dLon = at.x() - pressed_.x();
        // The limits stop the area at the poles without squashing it: with north 80 and south 70
        // it can go up by at most 10 and down by at most 160.
        const double dLat = Clamp(at.y() - pressed_.y(), -90 - from.south, 90 - from.north);
        // West and east wrap separately. Moving 170..175 by 10 gives west 180 and east -175, which
        // areaRects reads as crossing the antimeridian.
        area_ = MapArea{Rounded(from.north + dLat), Rounded(Wrapped(from.west + dLon)),
                        Rounded(from.south + dLat), Rounded(Wrapped(from.east + dLon))};
        break;
    }
    case Gesture::Panning: {
        const double scale = pixelsPerDegree();
        const QPointF moved = event->position() - pressedScreen_;
        centre_ += QPointF(-moved.x() / scale, moved.y() / scale);
        // Panning works from one event to the next, so the start point moves along; otherwise
        // earlier movement would be added again.
        pressedScreen_ = event->position();
        break;
    }
    case Gesture::None:
        return;
    }
    update();
}

void AoiMap::mouseReleaseEvent(QMouseEvent* event) {
    // Applies the release position while the gesture is still set; after the reset below,
    // mouseMoveEvent would return at once.
    mouseMoveEvent(event);
    const Gesture ended = gesture_;
    gesture_ = Gesture::None;
    const QPointF moved = event->position() - pressedScreen_;
    // Panning is left out because it has already moved pressedScreen_ to the pointer, so its
    // distance is zero here. For the others, one pixel across and one down still counts as a
    // click.
    if (ended != Gesture::Panning && moved.manhattanLength() < 3) {
        // A click is no area.
        area_ = before_;
        update();
        return;
    }
    if ((ended == Gesture::Drawing || ended == Gesture::Moving) && area_) {
        emit areaDrawn(*area_);
    }
}

void AoiMap::wheelEvent(QWheelEvent* event) {
    // Taken before the zoom changes, as it depends on the old scale.
    const QPointF under = toLonLat(event->position());
    const double factor = event->angleDelta().y() > 0 ? 1.25 : 1 / 1.25;
    zoom_ = Clamp(zoom_ * factor, 1, 40);
    // The point under the pointer stays under it.
    const double scale = pixelsPerDegree();
    // Solves toLonLat for the centre. With the pointer 135 pixels right of the middle at zoom 1,
    // longitude 90 is under it; at zoom 1.25 those pixels span 72 degrees, so the centre moves to
    // 18.
    centre_ = QPointF(under.x() - (event->position().x() - width() / 2.0) / scale,
                      under.y() + (event->position().y() - height() / 2.0) / scale);
    // Clamp returns exactly 1 at the lower limit, so the comparison holds, and zooming fully out
    // also undoes any panning.
    if (zoom_ == 1) {
        centre_ = QPointF(0, 0);
    }
    update();
    event->accept();
}

} // namespace quarvel
