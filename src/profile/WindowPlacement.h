#pragma once
// Where the main window stands, how wide the operator made the effects palette and whether the
// document windows show their preview: the section "Windows" of the settings file. Plain data.

#include <optional>

#include "profile/ProfileFile.h"

namespace ornivel {

struct WindowPlacement {
    int Width = 0;
    int Height = 0;
    int Left = 0;
    int Top = 0;
    // The effects palette's width the operator chose by dragging its splitter; 0 when never,
    // and then the key "PaletteWidth" is not written.
    int PaletteWidth = 0;
    // The document windows' preview shown (key "Preview", 1 or 0) as the operator last turned
    // it; none when never, and then the key is not written.
    std::optional<bool> Preview = std::nullopt;
};

// The stored placement; a key that is missing or not a whole number keeps the value of current.
WindowPlacement ReadWindowPlacement(const IniDocument& doc, const WindowPlacement& current);
// Every key in one transaction; throws ProfileWriteError when the file refuses.
void SaveWindowPlacement(ProfileFile& profile, const WindowPlacement& placement);

} // namespace ornivel
