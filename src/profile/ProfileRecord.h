#pragma once
// A record kept in one section of the settings file, described once by a table of its keys: each
// key's name and the field it fills. Reading and writing both go through the table, so a key
// name is spelled in one place only. Loading is lenient as the profile readers are: a key that
// is missing or not of its kind keeps the default's value.

#include <QString>

#include <optional>
#include <span>
#include <variant>

#include "profile/IniDocument.h"
#include "profile/ProfileFile.h"

namespace ornivel {

// The kinds of field a record may have. An optional number is written only when it has a value;
// without one its key is removed. A record of fewer kinds names them as its Field.
template <typename Record>
using AnyProfileField =
    std::variant<QString Record::*, int Record::*, bool Record::*, std::optional<int> Record::*>;

template <typename Record, typename Field = AnyProfileField<Record>>
struct ProfileKey {
    const char* name;
    Field field;
};

template <typename Record, typename Field = AnyProfileField<Record>>
Record ReadRecord(const IniDocument& doc, const QString& section, const Record& defaults,
                  std::span<const ProfileKey<Record, Field>> keys) {
    Record r = defaults;
    for (const ProfileKey<Record, Field>& k : keys) {
        const QString key = QLatin1String(k.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(r.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    r.*member = ReadString(doc, section, key, defaults.*member);
                else if constexpr (std::is_same_v<T, int>)
                    r.*member = ReadInteger(doc, section, key, defaults.*member);
                else if constexpr (std::is_same_v<T, bool>)
                    r.*member = ReadBool(doc, section, key, defaults.*member);
                else if (const std::optional<QString> v = doc.Value(section, key))
                    r.*member = ParseProfileInteger(*v);
                else
                    r.*member = defaults.*member;
            },
            k.field);
    }
    return r;
}

// Writes the record's keys in table order; with before, only the fields that differ from it, so
// that a change made by another program to a field this one left alone survives.
template <typename Record, typename Field = AnyProfileField<Record>>
void WriteRecord(IniDocument& doc, const QString& section, const Record& r,
                 std::span<const ProfileKey<Record, Field>> keys, const Record* before = nullptr) {
    for (const ProfileKey<Record, Field>& k : keys) {
        const QString key = QLatin1String(k.name);
        std::visit(
            [&](auto member) {
                if (before && before->*member == r.*member)
                    return;
                using T = std::remove_cvref_t<decltype(r.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    doc.SetValue(section, key, r.*member);
                else if constexpr (std::is_same_v<T, int>)
                    doc.SetValue(section, key, ProfileIntegerText(r.*member));
                else if constexpr (std::is_same_v<T, bool>)
                    doc.SetValue(section, key, ProfileBoolText(r.*member));
                else if (r.*member)
                    doc.SetValue(section, key, ProfileIntegerText(*(r.*member)));
                else
                    doc.EraseKey(section, key);
            },
            k.field);
    }
}

} // namespace ornivel
