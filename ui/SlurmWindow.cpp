/*
 * Lets the user edit four options for cluster tasks and keeps them in the settings store. The
 * constructor only builds the form, so load() has to be called to bring the stored values into the
 * fields. OK leads to accept(), which checks the fields and either stores them all and closes, or
 * shows a problem and stays open.
 */
#include "ui/SlurmWindow.h"

#include "cluster/SlurmWriter.h"
#include "settings/StoredChoices.h"
#include "ui/Controls.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace quarvel {

namespace {} // namespace

SlurmWindow::SlurmWindow(SettingsStore& store, QWidget* parent) : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("SlurmWindow"));
    setWindowTitle(QStringLiteral("SLURM options"));
    txtPartition = MakeHintedField(this, "txtPartition", "the cluster's default");
    txtTime = MakeHintedField(this, "txtTime", "such as 1:00:00");
    txtMemory = MakeHintedField(this, "txtMemory", "such as 2G");
    txtMaxRunning = MakeHintedField(this, "txtMaxRunning", "no limit");
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Partition:"), txtPartition);
    form->addRow(QStringLiteral("Time per task:"), txtTime);
    form->addRow(QStringLiteral("Memory per task:"), txtMemory);
    form->addRow(QStringLiteral("Tasks running at once:"), txtMaxRunning);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
    // OK goes through the check below, while Cancel goes straight to QDialog and leaves the store
    // as it was.
    connect(buttons, &QDialogButtonBox::accepted, this, &SlurmWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Replaces whatever was typed and clears the last problem, so a dialog used again after Cancel
// starts from the stored values.
void SlurmWindow::load() {
    const ClusterOptions options = ReadClusterOptions(store_);
    txtPartition->setText(QString::fromStdString(options.partition));
    txtTime->setText(QString::fromStdString(options.time));
    txtMemory->setText(QString::fromStdString(options.memory));
    txtMaxRunning->setText(QString::fromStdString(options.maxRunning));
    lblProblem->clear();
}

void SlurmWindow::accept() {
    // Filled by position, so the fields have to keep the order of the members of ClusterOptions.
    const ClusterOptions options{txtPartition->text().toStdString(), txtTime->text().toStdString(),
                                 txtMemory->text().toStdString(),
                                 txtMaxRunning->text().toStdString()};
    const std::tuple<const char*, const std::string*, ClusterValue> named[] = {
        {"The partition", &options.partition, ClusterValue::Text},
        {"The time per task", &options.time, ClusterValue::Text},
        {"The memory per task", &options.memory, ClusterValue::Text},
        {"--slurm-max-running", &options.maxRunning, ClusterValue::TaskCount},
    };
    // Stops at the first problem in table order: with both time and memory wrong, only the time is
    // reported. Nothing has been stored by then, so a refused OK leaves the old options whole.
    for (const auto& [name, value, kind] : named) {
        const std::string problem = ClusterOptionProblem(name, *value, kind);
        if (!problem.empty()) {
            lblProblem->setText(QString::fromStdString(problem));
            return;
        }
    }
    StoreClusterOptions(store_, options);
    // The base class is named because a plain accept() would call this method again without end.
    QDialog::accept();
}

} // namespace quarvel
