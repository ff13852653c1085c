/*
 * Offers the mask, the physical values and the index as controls and converts between them and
 * QualityChoices. Each list entry pairs a shown text with the value that is stored; Select() goes
 * from value to entry and ValueOf() from text to value. The quality list also takes free text,
 * which passes through both as it is, apart from trimmed spaces. Nothing is stored on a change:
 * the owner calls load() and store().
 */
#include "ui/QualityRow.h"

#include "settings/StoredQuality.h"
#include "ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace quarvel {

namespace {

// The entries of the lists: what they show and the choice they stand for.
struct Entry {
    const char* shown;
    const char* value;
};

constexpr Entry QualityEntries[] = {
    {"No mask", ""}, {"Good", "good"}, {"Good and marginal", "good-marginal"}};
// "No index" must stay first, since Select() falls back to index 0 for a stored value that this
// list does not have.
constexpr Entry IndexEntries[] = {{"No index", ""},
                                  {"NDVI", "ndvi"},
                                  {"EVI", "evi"},
                                  {"NDWI", "ndwi"},
                                  {"NDVI, EVI and NDWI", "ndvi,evi,ndwi"}};

// The entry whose value is `value`; a value of no entry is shown as typed (a rule of bits).
void Select(QComboBox* list, const std::string& value) {
    const int at = list->findData(QString::fromStdString(value));
    if (at >= 0) {
        list->setCurrentIndex(at);
    } else if (list->isEditable()) {
        // Changes the text but not the current index, which is why ValueOf() goes by the text.
        list->setEditText(QString::fromStdString(value));
    } else {
        list->setCurrentIndex(0);
    }
}

// Looks up the text, not the current index, because in an editable list the two can differ. "Good
// and marginal" gives "good-marginal", while "0-1=0 " matches no entry and gives "0-1=0".
std::string ValueOf(const QComboBox* list) {
    const int at = list->findText(list->currentText());
    if (at >= 0) {
        return list->itemData(at).toString().toStdString();
    }
    return list->currentText().trimmed().toStdString(); // a rule typed in
}

} // namespace

QualityRow::QualityRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qualityRow"));
    lblQuality = MakeLabel(this, "lblQuality", "Quality:");
    cmbQuality = MakeList(this, "cmbQuality", true);
    for (const Entry& entry : QualityEntries) {
        cmbQuality->addItem(QString::fromLatin1(entry.shown), QString::fromLatin1(entry.value));
    }
    // lineEdit() is null unless the list is editable, so this needs the `true` given to MakeList()
    // above.
    cmbQuality->lineEdit()->setPlaceholderText(QStringLiteral("0-1=0,2-5<=2"));
    cmbQuality->setToolTip(QStringLiteral(
        "With GDAL: mask each layer by its QA layer. Type a rule of bits such as 0-1=0,2-5<=2 "
        "to keep pixels whose bit fields pass every condition."));
    chkPhysical = MakeCheckBox(this, "chkPhysical", "Physical values", false);
    chkPhysical->setToolTip(
        QStringLiteral("With GDAL: Float32 values in the layer's units, fill values as NaN"));
    lblIndex = MakeLabel(this, "lblIndex", "Index:");
    cmbIndex = MakeList(this, "cmbIndex", false);
    for (const Entry& entry : IndexEntries) {
        cmbIndex->addItem(QString::fromLatin1(entry.shown), QString::fromLatin1(entry.value));
    }
    for (QComboBox* list : {cmbQuality, cmbIndex}) {
        // Sizes the lists for 12 characters instead of their longest entry, so a long entry does
        // not widen the window; the column stretch below gives them the spare width.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(12);
    }
    auto* rows = new QGridLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(lblQuality, 0, 0);
    rows->addWidget(cmbQuality, 0, 1);
    rows->addWidget(chkPhysical, 0, 2);
    rows->addWidget(lblIndex, 1, 0);
    rows->addWidget(cmbIndex, 1, 1);
    rows->setColumnStretch(1, 1);
}

QualityChoices QualityRow::choices() const {
    QualityChoices choices;
    choices.quality = ValueOf(cmbQuality);
    choices.physical = chkPhysical->isChecked();
    choices.indices = ValueOf(cmbIndex);
    return choices;
}

// Sets the controls from the store; a quality value without an entry is taken as a typed rule and
// shown unchanged.
void QualityRow::load(const SettingsStore& store) {
    const QualityChoices stored = ReadQualityChoices(store);
    Select(cmbQuality, stored.quality);
    chkPhysical->setChecked(stored.physical);
    Select(cmbIndex, stored.indices);
}

void QualityRow::store(SettingsStore& store) const {
    StoreQualityChoices(store, choices());
}

} // namespace quarvel
