#pragma once
// A site's profile for the gateway tests and the benchmark: TCP boards on loopback ports.

#include <QString>

#include "messages/BoardKinds.h"
#include "profile/ProfileFile.h"
#include "registry/Board.h"
#include "registry/BoardList.h"

namespace ornivel::test {

// Adds a text screen 16 dots high and 96 wide on 127.0.0.1:port to the settings file; returns
// its number. The Bluetooth name and password are set, so that a test can look for them where
// they must not be.
inline int AddTcpBoard(const QString& settingsFile, const QString& name, int port) {
    BoardList list{ProfileFile(settingsFile)};
    list.LoadBoards();
    BoardFields f = BoardFields::AddDefaults();
    f.Name = name;
    f.Mode = kModeTcp;
    f.IPAdress = QStringLiteral("127.0.0.1");
    f.TCPPort = port;
    f.Type = kTextScreen;
    f.Height = kHeight16;
    f.Width = 96;
    f.NameBlueTooth = QStringLiteral("bt-name-secret");
    f.PassBlueTooth = QStringLiteral("bt-pass-secret");
    return list.AddBoard(f).Number();
}

} // namespace ornivel::test
