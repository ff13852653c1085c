/*
 * Shows the output choices in two rows and keeps the settings store in step with them. The lists
 * carry the choices' keys as item data: restore() turns stored values into keys to find the
 * entries, and choices() turns the selected keys back into values. Each change by the user ends in
 * storeChoices(), which writes all the choices together, not just the changed one. restore()
 * therefore has to silence the controls while it sets them.
 */
#include "ui/OutputRows.h"

#include "core/OutputChoiceNames.h"
#include "settings/StoredOutputChoices.h"
#include "ui/Controls.h"
#include "ui/UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace quarvel {

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString KeyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

// The store and the picker are kept as references and must outlive this widget.
OutputRows::OutputRows(SettingsStore& store, FolderPicker& picker, QWidget* parent)
    : QWidget(parent), store_(store), picker_(picker) {
    setObjectName(QStringLiteral("outputRows"));
    lblOutputDir = MakeLabel(this, "lblOutputDir", "Output folder:");
    txtOutputDir = MakeField(this, "txtOutputDir", "");
    txtOutputDir->setPlaceholderText(QStringLiteral("optional: beside the granules"));
    cmdBrowseOutputDir = MakeButton(this, "cmdBrowseOutputDir", "...");
    cmdBrowseOutputDir->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width follows the font: the three dots plus three average characters. With dots 9 pixels
    // wide and an average of 7, the button is 30 pixels wide.
    cmdBrowseOutputDir->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("...")) +
                                      fontMetrics().averageCharWidth() * 3);
    lblFormat = MakeLabel(this, "lblFormat", "Format:");
    cmbFormat = MakeList(this, "cmbFormat", false);
    for (const NamedChoice<OutputFormat>& choice : OutputFormatChoices()) {
        cmbFormat->addItem(KeyText(choice.displayName), KeyText(choice.key));
    }
    lblCompress = MakeLabel(this, "lblCompress", "Compression:");
    cmbCompress = MakeList(this, "cmbCompress", false);
    // This entry does not come from OutputCompressionChoices(); its key is empty. When
    // FindChoice() knows no such key, choices() leaves the compression at the default of
    // OutputChoices.
    cmbCompress->addItem(QStringLiteral("Default"), QString());
    for (const NamedChoice<OutputCompression>& choice : OutputCompressionChoices()) {
        cmbCompress->addItem(KeyText(choice.displayName), KeyText(choice.key));
    }
    chkStack = MakeCheckBox(this, "chkStack", "Stack of dates", false);

    auto* folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->addWidget(lblOutputDir);
    folderRow->addWidget(txtOutputDir, 1);
    folderRow->addWidget(cmdBrowseOutputDir);
    auto* formatRow = new QHBoxLayout;
    formatRow->setContentsMargins(0, 0, 0, 0);
    formatRow->addWidget(lblFormat);
    formatRow->addWidget(cmbFormat, 1);
    formatRow->addWidget(lblCompress);
    formatRow->addWidget(cmbCompress, 1);
    formatRow->addWidget(chkStack);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(folderRow);
    rows->addLayout(formatRow);

    // Connected only after the lists are filled: adding the first item to an empty list changes
    // its current index, which would already store the controls' initial state over the saved
    // choices.
    connect(cmdBrowseOutputDir, &QPushButton::clicked, this, &OutputRows::browseOutputDir);
    connect(txtOutputDir, &QLineEdit::editingFinished, this, &OutputRows::storeChoices);
    connect(cmbFormat, &QComboBox::currentIndexChanged, this, &OutputRows::storeChoices);
    connect(cmbCompress, &QComboBox::currentIndexChanged, this, &OutputRows::storeChoices);
    connect(chkStack, &QCheckBox::toggled, this, &OutputRows::storeChoices);
}

void OutputRows::restore() {
    const OutputChoices stored = ReadOutputChoices(store_);
    // Without the blockers the first control set would call storeChoices() while the others still
    // show their old state, and that mixture would be stored. The folder field needs none, as
    // setText() does not emit editingFinished.
    const QSignalBlocker format(cmbFormat);
    const QSignalBlocker compression(cmbCompress);
    const QSignalBlocker stack(chkStack);
    txtOutputDir->setText(QString::fromStdString(stored.folder));
    cmbFormat->setCurrentIndex(
        cmbFormat->findData(KeyText(KeyOf(OutputFormatChoices(), stored.format))));
    // A compression without an entry gives -1, which max() turns into 0, the "Default" entry. The
    // format above has no such fallback and relies on its key being in the list.
    cmbCompress->setCurrentIndex(std::max(
        0, cmbCompress->findData(KeyText(KeyOf(OutputCompressionChoices(), stored.compression)))));
    chkStack->setChecked(stored.stack);
}

// Starts from a default OutputChoices and overwrites the format and compression only if `formats`
// is set and the key is known, so an empty selection also leaves the default.
OutputChoices OutputRows::choices(bool formats) const {
    OutputChoices choices;
    choices.folder = TextOf(txtOutputDir);
    choices.stack = chkStack->isChecked();
    if (formats) {
        const std::string format = cmbFormat->currentData().toString().toStdString();
        if (const auto* choice = FindChoice(OutputFormatChoices(), format)) {
            choices.format = choice->value;
        }
        const std::string compression = cmbCompress->currentData().toString().toStdString();
        if (const auto* choice = FindChoice(OutputCompressionChoices(), compression)) {
            choices.compression = choice->value;
        }
    }
    return choices;
}

// Only enables or disables: the selected entries stay, so they are still there when an engine that
// takes them is chosen again.
void OutputRows::showEngine(bool formats) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{lblFormat, cmbFormat, lblCompress, cmbCompress}) {
        control->setEnabled(formats);
    }
}

void OutputRows::storeChoices() const {
    // Passes true whatever the engine, so that a greyed format or compression is stored as
    // selected and not replaced by the default.
    StoreOutputChoices(store_, choices(true));
}

void OutputRows::browseOutputDir() {
    picker_.setPrompt(QStringLiteral("Choose the output folder"));
    picker_.setFolder(txtOutputDir->text());
    if (!picker_.show(this)) {
        return;
    }
    txtOutputDir->setText(QDir::toNativeSeparators(picker_.folder()));
    // Setting the text from code does not emit editingFinished, so the choices are stored
    // explicitly here.
    storeChoices();
}

} // namespace quarvel
