#include "app/ui/LinkWorkerWindow.h"

#include "link/LinkWorker.h"

namespace ornivel {

LinkWorkerWindow::LinkWorkerWindow(const QString& settingsFile, QWidget* parent)
    : QMainWindow(parent)
    , worker_(std::make_unique<LinkWorker>(settingsFile)) {}

LinkWorkerWindow::~LinkWorkerWindow() {
    StopLinkWorker();
}

void LinkWorkerWindow::StartLinkWorker() {
    worker_->Start([this] { ProcessRequests(); });
}

bool LinkWorkerWindow::PostPass() {
    return worker_->isRunning() && !worker_->isInterruptionRequested();
}

void LinkWorkerWindow::StopLinkWorker() {
    if (worker_->isRunning())
        worker_->StopAndWait();
}

} // namespace ornivel
