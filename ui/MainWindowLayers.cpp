// The main window's layer list: the layers of the source folder's first granule, read off the
// GUI thread when a folder is chosen, shown beside the band pattern with the product they name.
#include "ui/MainWindow.h"

#include "core/ProductTypes.h"
#include "core/text/FolderText.h"
#include "ui/BackgroundGranuleRead.h"
#include "ui/Controls.h"
#include "ui/LayerList.h"
#include "ui/RunLauncher.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace quarvel {

void MainWindow::readLayers() {
    const std::string folder = TextOf(txtSourceDir);
    // Return and then leaving the box confirm one folder once.
    if (granuleRead_ == nullptr || folder.empty() || folder == layersRequestedFor_) {
        return;
    }
    layersRequestedFor_ = folder;
    lblLayerNote->setText(QStringLiteral("Reading the layers of the first granule..."));
    lblLayerNote->setToolTip(QString());
    lblLayerNote->show();
    granuleRead_->start(AbsoluteFolderText(folder));
}

void MainWindow::showLayers(const QString& granulePath, const GranuleInfo& info) {
    const auto entry =
        std::find(ProductListEntries.begin(), ProductListEntries.end(), info.product);
    if (entry != ProductListEntries.end()) {
        // As if the user had chosen it: its pattern and the stored "MODType" follow.
        cmbImgType->setCurrentIndex(static_cast<int>(entry - ProductListEntries.begin()));
        changeProduct();
    } else if (LooksLikeProductName(info.product)) {
        // A product the list lacks is offered as the granule names it, after the list's own.
        const QString named = QString::fromStdString(info.product);
        int index = cmbImgType->findText(named);
        if (index < 0) {
            cmbImgType->addItem(named);
            index = cmbImgType->count() - 1;
        }
        cmbImgType->setCurrentIndex(index);
        changeProduct();
    }
    // The file knows its layers better than the product table does.
    productBandCount_ = info.layers.size();
    lstLayers->setLayers(info.layers);
    lstLayers->showPattern(TextOf(txtBands));
    lblLayersHint->setVisible(launcher_->granuleReader() != nullptr && lstLayers->count() == 0);
    const QString product = info.product.empty() ? QStringLiteral("no product name")
                                                 : QString::fromStdString(info.product);
    lblLayerNote->setText(QStringLiteral("%1: %2 layers, read from %3")
                              .arg(product)
                              .arg(info.layers.size())
                              .arg(QFileInfo(granulePath).fileName()));
    lblLayerNote->setToolTip(QDir::toNativeSeparators(granulePath));
}

void MainWindow::showLayerProblem(const QString& problem) {
    lstLayers->setLayers({});
    lblLayersHint->setVisible(launcher_->granuleReader() != nullptr);
    const QString note = QStringLiteral("Layers not read: ") + problem;
    lblLayerNote->setText(note);
    lblLayerNote->setToolTip(note);
}

} // namespace quarvel
