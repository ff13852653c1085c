#pragma once

#include <string>

namespace quarvel {

enum class Projection { None, Geographic, Albers, Sinusoidal };

enum class ScriptType { WindowsBatch, PosixShell };

// The script a first start offers, before the user has chosen one: the one the platform's own
// shell runs.
#ifdef _WIN32
inline constexpr ScriptType NativeScriptType = ScriptType::WindowsBatch;
#else
inline constexpr ScriptType NativeScriptType = ScriptType::PosixShell;
#endif

// Everything a run reads from the windows, named after the controls it comes from. Texts are
// taken exactly as typed; check boxes hold their value as the windows count it (0 clear,
// 1 ticked).
struct BatchInputs {
    // Main window
    std::string txtMRTDir;
    std::string txtSourceDir;
    std::string txtBands;
    std::string cmbRes;
    Projection projection = Projection::Albers; // the option button that is set
    int chkMosaic = 0;
    int chkRemoveHDFs = 1;

    // Albers parameters window, with its initial texts
    std::string txtCM = "45";
    std::string txtSP1 = "52";
    std::string txtSP2 = "64";
    std::string txtFE = "8500000";

    // Area-of-interest window, with its initial texts
    std::string txtNorth = "0";
    std::string txtWest = "0";
    std::string txtSouth = "0";
    std::string txtEast = "0";

    ScriptType scriptType = ScriptType::WindowsBatch;
};

} // namespace quarvel
