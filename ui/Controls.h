#pragma once

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quarvel {

// Controls carry the names and texts the windows are designed with; tests find them by name.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text);
QLineEdit* MakeField(QWidget* parent, const char* name, const char* text);
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text);

// Lays `content` out in the top-left corner of a resizable `window`, at its natural size:
// growing the window leaves every control where it is.
void PinToTopLeft(QWidget* window, QLayout* content);

} // namespace quarvel
