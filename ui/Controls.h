#pragma once

#include <QString>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quarvel {

// Controls carry the names and texts the windows are designed with; tests find them by name.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text);
QLineEdit* MakeField(QWidget* parent, const char* name, const char* text);
// An empty field showing `placeholder` until something is typed.
QLineEdit* MakeHintedField(QWidget* parent, const char* name, const char* placeholder);
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text);
QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* text, bool checked);
QRadioButton* MakeOption(QWidget* parent, const char* name, const char* text, bool checked);
// A list that takes no typed entry into its items.
QComboBox* MakeList(QWidget* parent, const char* name, bool editable);

std::string TextOf(const QLineEdit* box);

// The file name of the program `name` on this system: with ".exe" on Windows.
QString ProgramFileName(const char* name);

// Lays `content` out in the top-left corner of a resizable `window`, at its natural size:
// growing the window leaves every control where it is.
void PinToTopLeft(QWidget* window, QLayout* content);

} // namespace quarvel
