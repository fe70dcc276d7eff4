#pragma once
// A board of the site as the gateway publishes it: what the link needs, its size and its
// connection as text. Loaded once from the profile at the gateway's start. Any thread.

#include <QString>

#include <vector>

#include "link/BoardTarget.h"

namespace ornivel {

struct SiteBoard {
    BoardTarget target;
    int rows = 8;  // dots high: 8 or 16
    int width = 0; // dots wide
    QString link;  // "192.168.0.20:47009", "/dev/ttyUSB0"
};

// Every board of the settings file, in list order (none when the file holds none).
std::vector<SiteBoard> LoadSiteBoards(const QString& settingsFile);

} // namespace ornivel
