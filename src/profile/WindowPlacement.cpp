#include "profile/WindowPlacement.h"

#include "profile/ProfileRecord.h"

namespace ornivel {
namespace {

const QString kWindowsSection = QStringLiteral("Windows");
const QString kPaletteWidthKey = QStringLiteral("PaletteWidth");
const QString kPreviewKey = QStringLiteral("Preview");
const QString kCheckEveryKey = QStringLiteral("CheckEveryMinutes");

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
    WindowPlacement p = ReadRecord(doc, kWindowsSection, current, WindowKeys());
    p.PaletteWidth = ReadInteger(doc, kWindowsSection, kPaletteWidthKey, current.PaletteWidth);
    // -1 stands for a missing key, so a stored 0 is still told apart from none: 0 gives false, 1
    // gives true, -1 keeps current.Preview.
    const int preview = ReadInteger(doc, kWindowsSection, kPreviewKey, -1);
    p.Preview = preview == -1 ? current.Preview : std::optional<bool>(preview != 0);
    return p;
}

void SaveWindowPlacement(ProfileFile& profile, const WindowPlacement& placement) {
    profile.Edit([&](IniDocument& doc) {
        WriteRecord(doc, kWindowsSection, placement, WindowKeys());
        // Skipping the write does not remove the key: a width stored earlier stays in the file.
        if (placement.PaletteWidth > 0)
            doc.SetValue(kWindowsSection, kPaletteWidthKey,
                         ProfileIntegerText(placement.PaletteWidth));
        if (placement.Preview)
            doc.SetValue(kWindowsSection, kPreviewKey, ProfileBoolText(*placement.Preview));
    });
}

int ReadCheckEveryMinutes(const IniDocument& doc) {
    const int minutes = ReadInteger(doc, kWindowsSection, kCheckEveryKey, 0);
    return minutes >= 0 && minutes <= kMaxCheckEveryMinutes ? minutes : 0;
}

void SaveCheckEveryMinutes(ProfileFile& profile, int minutes) {
    profile.WriteInteger(kWindowsSection, kCheckEveryKey, minutes);
}

} // namespace ornivel
