/*
 * Builds the windows' controls, each created under its parent, which owns it, and given its object
 * name through Named. Names are read as Latin-1 and visible texts as UTF-8, so captions may hold
 * any character but names may not.
 */
#include "ui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quarvel {

namespace {

// Returns the pointer with its own type, so a maker can go on to set a button's or list's
// properties without a cast.
template <typename Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

} // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(QString::fromUtf8(text), parent), name);
}

QLineEdit* MakeField(QWidget* parent, const char* name, const char* text) {
    return Named(new QLineEdit(QString::fromUtf8(text), parent), name);
}

QLineEdit* MakeHintedField(QWidget* parent, const char* name, const char* placeholder) {
    QLineEdit* field = MakeField(parent, name, "");
    field->setPlaceholderText(QString::fromUtf8(placeholder));
    return field;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
    auto* button = Named(new QPushButton(QString::fromUtf8(text), parent), name);
    // Inside a dialog Qt would otherwise let Enter in a field press this button.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* text, bool checked) {
    auto* box = Named(new QCheckBox(QString::fromUtf8(text), parent), name);
    box->setChecked(checked);
    return box;
}

QRadioButton* MakeOption(QWidget* parent, const char* name, const char* text, bool checked) {
    auto* option = Named(new QRadioButton(QString::fromUtf8(text), parent), name);
    option->setChecked(checked);
    return option;
}

QComboBox* MakeList(QWidget* parent, const char* name, bool editable) {
    auto* list = Named(new QComboBox(parent), name);
    list->setEditable(editable);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

std::string TextOf(const QLineEdit* box) {
    // The result is UTF-8, whatever the system's own encoding.
    return box->text().toStdString();
}

QString ProgramFileName(const char* name) {
#ifdef Q_OS_WIN
    return QString::fromLatin1(name) + QStringLiteral(".exe");
#else
    return QString::fromLatin1(name);
#endif
}

void PinToTopLeft(QWidget* window, QLayout* content) {
    // The alignment keeps the panel at its size hint and leaves extra space to the right and
    // below. The window must not have a layout yet, since Qt refuses a second one.
    auto* panel = new QWidget(window);
    panel->setLayout(content);
    auto* outer = new QVBoxLayout(window);
    outer->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
}

} // namespace quarvel
