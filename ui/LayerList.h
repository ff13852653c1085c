#pragma once

#include "core/GranuleInfo.h"

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace quarvel {

// The layers of a granule as check boxes, one per layer with its name, type and size, ticked
// as a band pattern selects them. Only the user's clicks report a new pattern; showing one
// from code reports nothing, so the pattern text and the boxes can follow each other.
class LayerList : public QWidget {
    Q_OBJECT

public:
    explicit LayerList(QWidget* parent = nullptr);

    // Replaces the boxes by one per layer, none ticked; hides the list when there are none.
    void setLayers(const std::vector<Layer>& layers);
    // Ticks the boxes as `pattern` selects the layers.
    void showPattern(const std::string& pattern);
    // The pattern the ticked boxes make.
    std::string pattern() const;
    std::size_t count() const { return boxes_.size(); }

signals:
    void patternChosen(const QString& pattern);

private:
    QVBoxLayout* rows_ = nullptr;
    std::vector<QCheckBox*> boxes_;
};

} // namespace quarvel
