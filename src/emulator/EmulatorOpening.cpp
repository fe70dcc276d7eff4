#include "emulator/EmulatorOpening.h"

namespace ornivel {

EmulatorWindowKind ChooseEmulatorWindow(bool editorActive, const QString& activeTabName,
                                        int boardHeight) {
    if (!editorActive || activeTabName.isEmpty() ||
        activeTabName == QLatin1String(kAllBoardsTabName))
        return EmulatorWindowKind::None;
    return boardHeight == kBoardHeight16 ? EmulatorWindowKind::Rows16 : EmulatorWindowKind::Rows8;
}

} // namespace ornivel
