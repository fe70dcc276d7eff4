/*
 * Ties the window to its link worker, which calls back into ProcessRequests and is stopped, with a
 * wait, in the destructor at the latest.
 */
#include "app/ui/Mainformport.h"

#include "link/Usercport.h"

namespace ornivel {

TFormPort::TFormPort(const QString& settingsFile, QWidget* parent)
    : QMainWindow(parent)
    , linkWorker_(std::make_unique<thUser>(settingsFile)) {}

TFormPort::~TFormPort() {
    StopLinkWorker();
}

void TFormPort::StartLinkWorker() {
    linkWorker_->Start([this] { ProcessRequests(); });
}

void TFormPort::StopLinkWorker() {
    if (linkWorker_->isRunning())
        linkWorker_->StopAndWait();
}

} // namespace ornivel
