#pragma once
// The port watcher's status panel for tests: what it was last told to show.

#include <QString>

#include "registry/PortWatcher.h"

namespace ornivel::test {

class RecordingStatusSink : public StatusSink {
public:
    void SetStatusText(const QString& t) override { text = t; }
    void SetPortButtonsVisible(bool v) override { buttons = v; }
    QString text;
    bool buttons = false;
};

} // namespace ornivel::test
