/*
 * Keeps four text fields and one stored value in step: loadStored() copies the value into the
 * fields, storeFields() writes it back. A subclass must call setFields() before anything reads or
 * opens the window, because the field pointers are null until then.
 */
#include "ui/FourFieldWindow.h"

#include "ui/AppIcon.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace quarvel {

FourFieldWindow::FourFieldWindow(SettingsStore& store, const SettingKey& key, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), key_(key) {
    setWindowIcon(AppIcon());
}

void FourFieldWindow::setFields(const std::array<QLineEdit*, 4>& fields) {
    fields_ = fields;
    // Loaded before the connections are made, so this first fill emits no fieldsChanged.
    loadStored();
    for (QLineEdit* field : fields_) {
        connect(field, &QLineEdit::textChanged, this, &FourFieldWindow::fieldsChanged);
    }
}

void FourFieldWindow::loadStored() {
    // Starts from the current texts; with nothing stored, the fields keep them.
    FourFields texts = fields();
    if (LoadFourFields(store_, key_, texts)) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            fields_[i]->setText(QString::fromStdString(texts[i]));
        }
    }
}

FourFields FourFieldWindow::fields() const {
    FourFields texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        texts[i] = fields_[i]->text().toStdString();
    }
    return texts;
}

void FourFieldWindow::open() {
    // Once a value is stored, reopening replaces edits that were never stored.
    loadStored();
    show();
    raise();
    activateWindow();
}

void FourFieldWindow::setFieldText(std::size_t index, const QString& text) {
    fields_[index]->setText(text);
}

void FourFieldWindow::setEscapeButton(QPushButton* button) {
    escapeButton_ = button;
}

void FourFieldWindow::keyPressEvent(QKeyEvent* event) {
    // The fields and buttons pass Escape on to their window, as they do in a dialog.
    if (escapeButton_ != nullptr && event->matches(QKeySequence::Cancel)) {
        escapeButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FourFieldWindow::storeFields() {
    StoreFourFields(store_, key_, fields());
}

void FourFieldWindow::leave() {
    // Hiding sends no close event, so left() is emitted once here and not again by closeEvent().
    hide();
    emit left();
}

void FourFieldWindow::closeEvent(QCloseEvent* event) {
    // Otherwise the main window would stay hidden with no way back to it.
    event->accept();
    emit left();
}

} // namespace quarvel
