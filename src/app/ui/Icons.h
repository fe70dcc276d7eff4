#pragma once
// The program's command icons, drawn in code so they stay crisp at every size and need no
// icon theme on the system. UI thread only (they paint pixmaps).

#include <QIcon>

namespace ornivel {

enum class IconKind {
    AddBoard,
    DeleteBoard,
    CheckUpdate,
    About,
    NewDocument,
    OpenDocument,
    SaveDocument,
    Cut,
    Copy,
    Paste,
    SendToBoard,
    ReadFromBoard,
    SendTime,
    BoardSettings,
    RunEmulator,
    CloseWindow,
    PortSet,
    PortChoose,
    BoardTable,
};

QIcon CommandIcon(IconKind kind);
// The program's own icon, for its windows and the task bar: the pictures the desktop entry
// installs (packaging/icons), built into the program at these sizes.
inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
QIcon ProgramIcon();

} // namespace ornivel
