/*
 * Base dialog whose constructor makes Qt fill the background before painting.
 */
#include "app/Dialogribbfrm.h"

namespace ornivel {

TDialogRibbForm::TDialogRibbForm(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
    setAutoFillBackground(true);
}

} // namespace ornivel
