#pragma once
// Where the main window stands, how wide the operator made the effects palette, whether the
// document windows show their preview and how often every board is checked: the section
// "Windows" of the settings file. Plain data.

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

// The periodic check of every board: "CheckEveryMinutes", the minutes from one check to the
// next; 0 or missing: off. A value that is not a whole number from 0 to kMaxCheckEveryMinutes
// (a day) reads as off.
inline constexpr int kMaxCheckEveryMinutes = 24 * 60;
int ReadCheckEveryMinutes(const IniDocument& doc);
// One transaction; throws ProfileWriteError when the file refuses.
void SaveCheckEveryMinutes(ProfileFile& profile, int minutes);

} // namespace ornivel
