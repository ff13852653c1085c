/*
 * Converts text between UTF-8, UTF-16 and Windows code pages, calling the system twice each time:
 * once without a buffer to learn the length, then to fill a string of that size.
 */
#include "core/disk/WindowsText.h"

namespace quarvel {

std::wstring WideFrom(const std::string& text, UINT codePage) {
    if (text.empty()) {
        return {};
    }
    // The length is passed explicitly, so `size` counts no terminating NUL.
    const int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::wstring Widen(const std::string& utf8) {
    return WideFrom(utf8, CP_UTF8);
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) {
        return {};
    }
    // Unlike Encode, this doesn't report characters the code page lacks; they come out
    // substituted.
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// The text in `codePage`; false when a character has no place in it.
bool Encode(const std::string& utf8, UINT codePage, std::string& out) {
    // The system call fails for UTF-8 when given a used-default pointer, as below.
    if (codePage == CP_UTF8) {
        out = utf8;
        return true;
    }
    const std::wstring wide = Widen(utf8);
    // Without this, empty text would measure 0 below and count as a failure.
    if (wide.empty()) {
        out.clear();
        return true;
    }
    BOOL usedDefault = FALSE;
    // Without the flag, a lookalike could replace a character while `usedDefault` stayed FALSE.
    const int size =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) {
        return false;
    }
    out.assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data(), size, nullptr, nullptr);
    return true;
}

} // namespace quarvel
