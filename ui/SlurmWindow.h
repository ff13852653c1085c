#pragma once

#include "settings/SettingsStore.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace quarvel {

// "SLURM options": the partition, time limit, memory and the most tasks running at once that
// every task of a SLURM run asks for. OK stores them (keys Slurm/*) when each is one that
// sbatch can read, and otherwise says which is not and stays open.
class SlurmWindow : public QDialog {
    Q_OBJECT

public:
    explicit SlurmWindow(SettingsStore& store, QWidget* parent = nullptr);

    // Reads the stored options into the fields.
    void load();

private:
    void accept() override;

    SettingsStore& store_;
    QLineEdit* txtPartition = nullptr;
    QLineEdit* txtTime = nullptr;
    QLineEdit* txtMemory = nullptr;
    QLineEdit* txtMaxRunning = nullptr;
    QLabel* lblProblem = nullptr;
};

} // namespace quarvel
