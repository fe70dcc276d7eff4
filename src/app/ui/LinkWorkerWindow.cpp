/*
 * Ties a link worker to the window's life: the constructor makes it, PostPass queues
 * ProcessRequests on it, and the destructor stops it if the derived window has not.
 */
#include "app/ui/LinkWorkerWindow.h"

#include "link/LinkWorker.h"

namespace ornivel {

LinkWorkerWindow::LinkWorkerWindow(const LinkSettings& settings, QWidget* parent)
    : QMainWindow(parent)
    , worker_(std::make_unique<LinkWorker>(settings)) {}

LinkWorkerWindow::~LinkWorkerWindow() {
    StopLinkWorker();
}

void LinkWorkerWindow::StartLinkWorker() {
    worker_->Start();
}

bool LinkWorkerWindow::PostPass() {
    return worker_->Post([this] { ProcessRequests(); });
}

void LinkWorkerWindow::StopLinkWorker() {
    worker_->StopAndWait();
}

} // namespace ornivel
