/*
 * Shows the granule choice as controls and writes the whole choice to the store at each change of
 * one of them. restore() runs the other way, from store to controls, and raises restoring_
 * meanwhile so that its own changes are not written back.
 */
#include "ui/GranuleChoiceRow.h"

#include "settings/StoredGranuleChoice.h"
#include "ui/Controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace quarvel {

namespace {

QLineEdit* DateField(QWidget* parent, const char* name) {
    QLineEdit* field = MakeField(parent, name, "");
    field->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    // Ten characters and a little room.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-000")) +
                         12);
    return field;
}

} // namespace

GranuleChoiceRow::GranuleChoiceRow(SettingsStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("rowGranules"));
    // A child of the row's parent, not of the row, because the window places it elsewhere; the row
    // still reads, restores and stores it.
    chkGroupByDate = MakeCheckBox(parent, "chkGroupByDate", "Group by date", false);
    QLabel* from = MakeLabel(this, "lblFromDate", "Dates from");
    txtFromDate = DateField(this, "txtFromDate");
    QLabel* to = MakeLabel(this, "lblToDate", "to");
    txtToDate = DateField(this, "txtToDate");
    QLabel* tiles = MakeLabel(this, "lblTiles", "Tiles");
    txtTiles = MakeField(this, "txtTiles", "");
    txtTiles->setPlaceholderText(QStringLiteral("all tiles"));
    txtTiles->setToolTip(QStringLiteral("Tiles such as h20v02 or ranges such as h20-21v02-03, "
                                        "separated by commas; empty: every tile"));
    // The row must not widen the window, whose width its other rows set.
    txtTiles->setMinimumWidth(txtTiles->fontMetrics().horizontalAdvance(QStringLiteral("h20v02,")));
    chkTilesFromArea = MakeCheckBox(this, "chkTilesFromArea", "Tiles from the area", false);

    // The dates above the tiles: the window's width is that of its other controls.
    auto* rows = new QGridLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(txtFromDate);
    dates->addWidget(to);
    dates->addWidget(txtToDate);
    dates->addStretch();
    rows->addWidget(from, 0, 0);
    rows->addLayout(dates, 0, 1);
    auto* tileRow = new QHBoxLayout;
    tileRow->addWidget(txtTiles, 1);
    // The layout disregards the field's size hint, so only the minimum width set above counts, and
    // the stretch of 1 gives the field what the check box leaves.
    txtTiles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tileRow->addWidget(chkTilesFromArea);
    rows->addWidget(tiles, 1, 0);
    rows->addLayout(tileRow, 1, 1);

    for (QCheckBox* box : {chkGroupByDate, chkTilesFromArea}) {
        connect(box, &QCheckBox::toggled, this, &GranuleChoiceRow::store);
    }
    for (QLineEdit* field : {txtFromDate, txtToDate, txtTiles}) {
        connect(field, &QLineEdit::textChanged, this, &GranuleChoiceRow::store);
    }
    // Connected after store, and Qt calls slots in connection order, so the new tiles are already
    // stored when tilesChanged goes out. The signal also goes out during restore(), which holds
    // back only the storing.
    connect(txtTiles, &QLineEdit::textChanged, this, &GranuleChoiceRow::tilesChanged);
    connect(chkTilesFromArea, &QCheckBox::toggled, this, &GranuleChoiceRow::tilesChanged);
}

GranuleChoice GranuleChoiceRow::choice() const {
    // The values are positional and must follow the member order of GranuleChoice. Trimming
    // affects the result, not the field: " h20v02 " gives "h20v02", and a date of blanks counts as
    // empty.
    return {chkGroupByDate->isChecked(), txtFromDate->text().trimmed().toStdString(),
            txtToDate->text().trimmed().toStdString(), txtTiles->text().trimmed().toStdString(),
            chkTilesFromArea->isChecked()};
}

void GranuleChoiceRow::restore() {
    const GranuleChoice stored = ReadGranuleChoice(store_);
    // The setters below fire the same signals as the user's edits. Without the flag, ticking
    // "Group by date" first would store a choice whose dates and tiles are still empty, over the
    // one being restored.
    restoring_ = true;
    chkGroupByDate->setChecked(stored.groupByDate);
    txtFromDate->setText(QString::fromStdString(stored.from));
    txtToDate->setText(QString::fromStdString(stored.to));
    txtTiles->setText(QString::fromStdString(stored.tiles));
    chkTilesFromArea->setChecked(stored.tilesFromArea);
    restoring_ = false;
}

void GranuleChoiceRow::store() {
    if (!restoring_) {
        StoreGranuleChoice(store_, choice());
    }
}

} // namespace quarvel
