/*
 * Builds a form of four text fields with captions, one per row, above a save and a cancel button.
 * FourFieldWindow gets the store, the key and the fields; this class adds the starting texts, the
 * layout, the tab order and the button actions.
 */
#include "ui/AlbersWindow.h"

#include "core/Defaults.h"
#include "ui/Controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quarvel {

AlbersWindow::AlbersWindow(SettingsStore& store, QWidget* parent)
    : FourFieldWindow(store, keys::AlbersParams, parent) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Set Albers Parameters"));

    // The text is an owned string, so the pointer passed to MakeField stays valid throughout the
    // loop.
    struct Row {
        const char* field;
        std::string text;
        const char* label;
        const char* caption;
    };
    const AlbersParameters initial = InitialAlbersParameters();
    // The position in this table is also the grid row, the tab position and the index given to
    // setFields, so reordering rows changes all three.
    const Row rows[] = {{"txtCM", initial.centralMeridian, "Label1", "Central meridian"},
                        {"txtSP1", initial.standardParallel1, "Label2", "Standard parallel 1"},
                        {"txtSP2", initial.standardParallel2, "Label3", "Standard parallel 2"},
                        {"txtFE", initial.falseEasting, "Label4", "False Easting"}};

    auto* grid = new QGridLayout;
    std::array<QLineEdit*, 4> fields{};
    for (int i = 0; i < 4; ++i) {
        fields[i] = MakeField(this, rows[i].field, rows[i].text.c_str());
        grid->addWidget(fields[i], i, 0);
        grid->addWidget(MakeLabel(this, rows[i].label, rows[i].caption), i, 1);
    }
    QPushButton* cmdSaveAlbers = MakeButton(this, "cmdSaveAlbers", "Save and Close");
    QPushButton* cmdCancel = MakeButton(this, "cmdCancel", "Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSaveAlbers);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0, 1, 2);
    PinToTopLeft(this, grid);
    setFields(fields);

    for (int i = 0; i < 3; ++i) {
        setTabOrder(fields[i], fields[i + 1]);
    }
    setTabOrder(fields[3], cmdSaveAlbers);
    setTabOrder(cmdSaveAlbers, cmdCancel);

    // The fields are stored before the window is left; Cancel leaves without storing.
    connect(cmdSaveAlbers, &QPushButton::clicked, this, [this] {
        storeFields();
        leave();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &AlbersWindow::leave);
    setEscapeButton(cmdCancel);
}

} // namespace quarvel
