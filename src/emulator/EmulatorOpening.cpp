#include "emulator/EmulatorOpening.h"

#include "messages/BoardKinds.h"

namespace ornivel {

EmulatorWindowKind ChooseEmulatorWindow(bool editorActive, bool boardTabActive, int boardHeight) {
    if (!editorActive || !boardTabActive)
        return EmulatorWindowKind::None;
    return boardHeight == kHeight16 ? EmulatorWindowKind::Rows16 : EmulatorWindowKind::Rows8;
}

} // namespace ornivel
