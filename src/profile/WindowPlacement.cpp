#include "profile/WindowPlacement.h"

#include "profile/ProfileRecord.h"

namespace ornivel {
namespace {

const QString kWindowsSection = QStringLiteral("Windows");

using WindowKey = ProfileKey<WindowPlacement, std::variant<int WindowPlacement::*>>;

std::span<const WindowKey> WindowKeys() {
    using W = WindowPlacement;
    static const WindowKey keys[] = {
        {"Width", &W::Width},
        {"Height", &W::Height},
        {"Left", &W::Left},
        {"Top", &W::Top},
    };
    return keys;
}

} // namespace

WindowPlacement ReadWindowPlacement(const IniDocument& doc, const WindowPlacement& current) {
    return ReadRecord(doc, kWindowsSection, current, WindowKeys());
}

void SaveWindowPlacement(ProfileFile& profile, const WindowPlacement& placement) {
    profile.Edit(
        [&](IniDocument& doc) { WriteRecord(doc, kWindowsSection, placement, WindowKeys()); });
}

} // namespace ornivel
