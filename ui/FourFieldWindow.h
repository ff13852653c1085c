#pragma once

#include "settings/StoredChoices.h"

#include <QWidget>

#include <array>

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace quarvel {

// What the area-of-interest and the Albers windows share: four text fields that are the live
// values a run reads, one stored four-field value that the window's creation and each opening
// read into them, and a leaving step that hides the window and hands the user back to the main
// window. The title bar's close button leaves like the window's own leaving button.
class FourFieldWindow : public QWidget {
    Q_OBJECT

public:
    // The fields as they stand, in stored order.
    FourFields fields() const;

    // Reads the stored value into the fields (when one is stored) and shows the window
    // without waiting. Hiding the main window first is the caller's part.
    void open();

signals:
    // The window has been hidden by one of its leaving buttons or its close button.
    void left();
    // A field's text changed, by typing or from code.
    void fieldsChanged();

protected:
    FourFieldWindow(SettingsStore& store, const SettingKey& key, QWidget* parent);

    // The four fields, in stored order; the subclass builds them with their initial texts and
    // calls this once, which puts the stored value into them: a new run of the program applies
    // what the last one stored.
    void setFields(const std::array<QLineEdit*, 4>& fields);
    void setFieldText(std::size_t index, const QString& text);
    // Escape clicks `button`, as it does a dialog's cancel button.
    void setEscapeButton(QPushButton* button);
    void storeFields();
    void leave();

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    SettingsStore& store_;

private:
    void loadStored();

    const SettingKey key_;
    std::array<QLineEdit*, 4> fields_{};
    QPushButton* escapeButton_ = nullptr;
};

} // namespace quarvel
