// libFuzzer target: any bytes as the settings file. Parsing must neither crash nor hang; the
// text written back must read as the same sections, keys and values, and a value set must be
// the value read.

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "profile/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ornivel;
    IniDocument ini =
        IniDocument::Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const IniDocument again = IniDocument::Parse(ini.Serialize());
    const QStringList sections = ini.Sections();
    if (again.Sections() != sections)
        std::abort();
    for (const QString& section : sections) {
        if (again.Keys(section) != ini.Keys(section))
            std::abort();
        for (const QString& key : ini.Keys(section))
            if (again.Value(section, key) != ini.Value(section, key))
                std::abort();
    }
    const QString section = sections.isEmpty() ? QStringLiteral("Param1") : sections.last();
    ini.SetValue(section, QStringLiteral("TCPReadTimeout"), QStringLiteral("1000"));
    if (IniDocument::Parse(ini.Serialize()).Value(section, QStringLiteral("TCPReadTimeout")) !=
        QStringLiteral("1000"))
        std::abort();
    return 0;
}
