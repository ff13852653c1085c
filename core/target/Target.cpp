/*
 * Keeps one constant Target for each system and picks between them by script type. Each is built
 * on first use and shared by reference from then on, so a ScriptWriter can hold it.
 */
#include "core/target/Target.h"

#include "core/Defaults.h"

namespace quarvel {

const Target& Target::Windows() {
    // The values stand in the order of Target's fields.
    static const Target windows{
        "\\", "\r\n", MrtHost::Windows, TextEncoding::Console, TextEncoding::System, ';', false};
    return windows;
}

const Target& Target::Posix() {
    static const Target posix{"/", "\n", MrtHost::Posix, TextEncoding::System, TextEncoding::System,
                              ':', true};
    return posix;
}

const Target& TargetOf(ScriptType type) {
    return type == ScriptType::WindowsBatch ? Target::Windows() : Target::Posix();
}

const Target& NativeTarget() {
    return TargetOf(NativeScriptType);
}

} // namespace quarvel
