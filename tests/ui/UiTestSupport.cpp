/*
 * Implements the parts of the test harness that act on widgets as a user would, by object name.
 * The Harness methods hand their own window to the free functions, which also serve other windows
 * such as dialogs. A control that cannot be found ends the run inside Find, so the callers do not
 * check for null.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

namespace quarvel::testing {

QString Harness::text(const char* lineEdit) const {
    return find<QLineEdit>(lineEdit)->text();
}

void Harness::click(const char* button) const {
    ClickButton(window.get(), button);
}

void Harness::type(const char* lineEdit, const QString& text) const {
    TypeInto(window.get(), lineEdit, text);
}

void Harness::choose(const char* name, const QString& entry) const {
    auto* list = find<QComboBox>(name);
    // Matches the whole entry and its case, so an entry that merely contains the text is not
    // picked by mistake.
    const int row = list->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) {
        qFatal("%s has no entry %s", name, qPrintable(entry));
    }
    // The popup has to be open before its view is asked where the row lies and is clicked.
    list->showPopup();
    QAbstractItemView* view = list->view();
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    // The middle of the row within the popup, which can be narrower than the row's cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(view->viewport()->width() / 2, cell.center().y()));
}

QStringList Harness::log() const {
    QStringList lines;
    for (const std::string& line : store.log()) {
        lines << QString::fromStdString(line);
    }
    return lines;
}

QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i) {
        entries << list->itemText(i);
    }
    return entries;
}

// Qt's focus chain is a ring, so the walk ends when it is back at `first`, which the do-while
// visits too. A name that is not in the chain is simply absent from the result.
QStringList TabChain(QWidget* first, const QStringList& names) {
    QStringList chain;
    QWidget* widget = first;
    do {
        if (names.contains(widget->objectName()) && !chain.contains(widget->objectName())) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return chain;
}

void ClickButton(const QWidget* window, const char* name) {
    auto* button = Find<QAbstractButton>(window, name);
    // An option or check box reacts only over its indicator and caption, which may not reach
    // the middle of a box that its layout has widened.
    const QPoint where = qobject_cast<QPushButton*>(button) != nullptr
                             ? button->rect().center()
                             : QPoint(qMin(8, button->width() / 2), button->height() / 2);
    // A check box 200 wide and 20 high is clicked at (8, 10); one only 10 wide at (5, 10).
    QTest::mouseClick(button, Qt::LeftButton, {}, where);
}

void TypeInto(const QWidget* window, const char* name, const QString& text) {
    auto* box = Find<QLineEdit>(window, name);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

} // namespace quarvel::testing
