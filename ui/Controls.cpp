#include "ui/Controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarvel {

namespace {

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

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text) {
    auto* button = Named(new QPushButton(QString::fromUtf8(text), parent), name);
    button->setAutoDefault(false);
    return button;
}

void PinToTopLeft(QWidget* window, QLayout* content) {
    auto* panel = new QWidget(window);
    panel->setLayout(content);
    auto* outer = new QVBoxLayout(window);
    outer->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
}

} // namespace quarvel
