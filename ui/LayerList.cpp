#include "ui/LayerList.h"

#include "core/text/LayerPatterns.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace quarvel {

namespace {

// Rows shown before the list scrolls: MOD09A1's thirteen layers must not make the window
// taller than a laptop's screen.
constexpr int VisibleRows = 6;

QString Caption(std::size_t index, const Layer& layer) {
    return QStringLiteral("%1  %2  (%3, %4 × %5)")
        .arg(index + 1)
        .arg(QString::fromStdString(layer.name), QString::fromStdString(layer.dataType))
        .arg(layer.columns)
        .arg(layer.rows);
}

} // namespace

LayerList::LayerList(QWidget* parent) : QWidget(parent) {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrLayers"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget(scroll);
    rows_ = new QVBoxLayout(inner);
    rows_->setContentsMargins(4, 2, 4, 2);
    rows_->setSpacing(0);
    scroll->setWidget(inner);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Long layer names scroll instead of widening the window; the height is that of the rows
    // shown before the list scrolls, however many layers there are.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const int rowHeight = QCheckBox(QStringLiteral("1"), this).sizeHint().height();
    // Room for the rows, the frame and a horizontal scroll bar under long names.
    setFixedHeight(rowHeight * VisibleRows + 8 + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    hide();
}

void LayerList::setLayers(const std::vector<Layer>& layers) {
    for (QCheckBox* box : boxes_) {
        delete box;
    }
    boxes_.clear();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        auto* box = new QCheckBox(Caption(i, layers[i]), rows_->parentWidget());
        box->setObjectName(QStringLiteral("chkLayer%1").arg(i + 1));
        box->setToolTip(QString::fromStdString(layers[i].grid));
        rows_->addWidget(box);
        connect(box, &QCheckBox::clicked, this,
                [this] { emit patternChosen(QString::fromStdString(pattern())); });
        boxes_.push_back(box);
    }
    if (boxes_.empty()) {
        hide();
        return;
    }
    show();
}

void LayerList::showPattern(const std::string& pattern) {
    const std::vector<bool> ticks = TicksOfPattern(pattern, boxes_.size());
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i]->setChecked(ticks[i]);
    }
}

std::string LayerList::pattern() const {
    std::vector<bool> ticks;
    for (const QCheckBox* box : boxes_) {
        ticks.push_back(box->isChecked());
    }
    return PatternOfTicks(ticks);
}

} // namespace quarvel
