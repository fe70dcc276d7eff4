/*
 * Builds the site's board list from the settings file, keeping the list's order and turning each
 * board's stored fields into link target, size and connection text.
 */
#include "gateway/SiteBoard.h"

#include "link/LinkChannel.h"
#include "messages/BoardKinds.h"
#include "profile/ProfileFile.h"
#include "registry/BoardList.h"
#include "registry/LinkTargets.h"

namespace ornivel {

std::vector<SiteBoard> LoadSiteBoards(const QString& settingsFile) {
    BoardList list{ProfileFile(settingsFile)};
    list.LoadBoards();
    const int commonPort = LinkChannel(1, settingsFile).Settings().TCPPort;
    std::vector<SiteBoard> out;
    for (const auto& board : list.Boards()) {
        const BoardFields& f = board->Fields();
        SiteBoard b;
        b.target = BoardTargetOf(board->Number(), f);
        b.rows = f.Height == kHeight16 ? 16 : 8;
        b.width = f.Width;
        b.link = f.Mode == kModeTcp
                     ? QStringLiteral("%1:%2").arg(f.IPAdress).arg(f.TCPPort.value_or(commonPort))
                     : f.ComPort;
        out.push_back(b);
    }
    return out;
}

} // namespace ornivel
