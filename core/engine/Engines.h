#pragma once

#include "core/engine/Engine.h"

#include <string_view>
#include <vector>

namespace quarvel {

// Every engine, MRT's first: the order the window lists them in.
const std::vector<const Engine*>& AllEngines();
// The engine of `key`, compared exactly; null when none has it.
const Engine* FindEngine(std::string_view key);
// The engine a run takes when none is chosen: MRT's.
const Engine& DefaultEngine();
// Adds `engine`, which must outlive every plan made with it, after those registered so far.
// Throws std::invalid_argument when its key is taken.
void RegisterEngine(const Engine& engine);

} // namespace quarvel
