#pragma once

#include "core/ChoiceNames.h"
#include "core/OutputChoices.h"

#include <vector>

namespace quarvel {

// The formats and compressions with the keys the command line takes and the settings store.
const std::vector<NamedChoice<OutputFormat>>& OutputFormatChoices();
// Without EngineDefault, which is what no choice means.
const std::vector<NamedChoice<OutputCompression>>& OutputCompressionChoices();

} // namespace quarvel
