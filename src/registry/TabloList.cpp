#include "registry/TabloList.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ornivel {
namespace {

// The number of a board section: the section name holds "TBL" (in capitals), and the
// characters after its first three are a decimal number.
std::optional<int> BoardNumberOfSection(const QString& section) {
    if (!section.contains(QLatin1String("TBL"), Qt::CaseSensitive))
        return std::nullopt;
    return ParseBoardNumber(section.mid(3));
}

} // namespace

std::optional<int> ParseBoardNumber(const QString& text) {
    const qsizetype digitsFrom = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString TabloTabName(int number) {
    return QStringLiteral("ID") + QString::number(number);
}

std::optional<int> BoardNumberOfTab(const QString& tabName) {
    return ParseBoardNumber(tabName.mid(2));
}

TabloList::TabloList(ProfileFile profile, RegisterHook addTabloTab)
    : profile_(std::move(profile))
    , addTabloTab_(std::move(addTabloTab)) {}

void TabloList::Register(std::unique_ptr<TTablo> tablo) {
    tablos_.push_back(std::move(tablo));
    if (addTabloTab_)
        addTabloTab_(*tablos_.back());
}

int TabloList::LoadTablos() {
    const IniDocument doc = profile_.Load();
    const TabloFields d = TabloFields::LoadDefaults();
    for (const QString& section : doc.Sections()) {
        const std::optional<int> number = BoardNumberOfSection(section);
        if (!number)
            continue;
        maxTabloNumber_ = std::max(maxTabloNumber_, *number);
        // The profile routines reach only the first of two sections for one number.
        if (IndexOf(*number) >= 0)
            continue;
        auto t = std::make_unique<TTablo>(*number, section, profile_);
        t->SetWriteThrough(false);
        t->SetName(ReadString(doc, section, "Name", d.Name));
        t->SetType(ReadInteger(doc, section, "Type", d.Type));
        t->SetMode(ReadInteger(doc, section, "Mode", d.Mode));
        t->SetIPAdress(ReadString(doc, section, "IPAdress", d.IPAdress));
        t->SetComPort(ReadString(doc, section, "ComPort", d.ComPort));
        t->SetIsUseModem(ReadBool(doc, section, "IsUseModem", d.IsUseModem));
        t->SetIsUseRadio(ReadBool(doc, section, "IsUseRadio", d.IsUseRadio));
        t->SetNumberPhone(ReadString(doc, section, "NumberPhone", d.NumberPhone));
        t->SetWidth(ReadInteger(doc, section, "Width", d.Width));
        t->SetHeight(ReadInteger(doc, section, "Height", d.Height));
        t->SetCountString(ReadInteger(doc, section, "CountString", d.CountString));
        t->SetIsBlueTooth(ReadBool(doc, section, "IsBlueTooth", d.IsBlueTooth));
        t->SetNameBlueTooth(ReadString(doc, section, "NameBlueTooth", d.NameBlueTooth));
        t->SetPassBlueTooth(ReadString(doc, section, "PassBlueTooth", d.PassBlueTooth));
        t->SetIsVisibleb(ReadBool(doc, section, "IsVisibleb", d.IsVisibleb));
        t->SetWriteThrough(true);
        Register(std::move(t));
    }
    const int activePage = ReadInteger(doc, "Setting", "ActivePage", 0);
    return activePage >= 0 && activePage <= int(tablos_.size()) ? activePage : 0;
}

TTablo& TabloList::AddTablo(const TabloFields& f) {
    int highest = maxTabloNumber_;
    for (const QString& section : profile_.Load().Sections())
        if (const std::optional<int> number = BoardNumberOfSection(section))
            highest = std::max(highest, *number);
    if (highest == std::numeric_limits<int>::max())
        throw std::overflow_error("No board number is left for a new board");
    maxTabloNumber_ = highest + 1;
    auto t = std::make_unique<TTablo>(maxTabloNumber_, profile_);
    t->SetName(f.Name);
    t->SetType(f.Type);
    t->SetMode(f.Mode);
    t->SetIPAdress(f.IPAdress);
    t->SetComPort(f.ComPort);
    t->SetIsUseModem(f.IsUseModem);
    t->SetNumberPhone(f.NumberPhone);
    t->SetWidth(f.Width);
    t->SetHeight(f.Height);
    t->SetCountString(f.CountString);
    t->SetIsUseRadio(f.IsUseRadio);
    t->SetIsBlueTooth(f.IsBlueTooth);
    t->SetNameBlueTooth(f.NameBlueTooth);
    t->SetPassBlueTooth(f.PassBlueTooth);
    t->SetIsVisibleb(f.IsVisibleb);
    Register(std::move(t));
    return *tablos_.back();
}

int TabloList::IndexOf(int number) const {
    for (std::size_t i = 0; i < tablos_.size(); ++i)
        if (tablos_[i]->Number() == number)
            return int(i);
    return -1;
}

bool TabloList::DeleteTablo(int number) {
    const int index = IndexOf(number);
    profile_.EraseSection(index >= 0 ? tablos_[index]->Section() : TabloSection(number));
    if (index < 0)
        return false;
    if (currentTablo_ == tablos_[index].get())
        currentTablo_ = nullptr;
    tablos_.erase(tablos_.begin() + index);
    return true;
}

int TabloList::FindTablo(int number) {
    const int index = IndexOf(number);
    if (index >= 0)
        currentTablo_ = tablos_[index].get();
    return index;
}

int TabloList::GetCurrentTablo(const QString& tabName) {
    if (tabName == QLatin1String(kAllTabloTabName))
        return -1;
    const std::optional<int> number = BoardNumberOfTab(tabName);
    return number ? FindTablo(*number) : -1;
}

std::vector<TTablo*> TabloList::TargetsOfTab(const QString& tabName) const {
    std::vector<TTablo*> out;
    if (tabName == QLatin1String(kAllTabloTabName)) {
        for (const auto& t : tablos_)
            out.push_back(t.get());
        return out;
    }
    if (const std::optional<int> number = BoardNumberOfTab(tabName))
        if (const int index = IndexOf(*number); index >= 0)
            out.push_back(tablos_[index].get());
    return out;
}

} // namespace ornivel
