#pragma once
// A record kept in one section of the settings file, described once by a table of its keys: each
// key's name and the field it fills. Reading and writing both go through the table, so a key
// name is spelled in one place only. Loading is lenient as the profile readers are: a key that
// is missing or not of its kind keeps the default's value.

#include <QString>

#include <bitset>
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

// The most keys a record's table may have.
inline constexpr std::size_t kMaxRecordKeys = 64;

// One pass over the section's lines (IniDocument::VisitKeys): each key line fills the field its
// key names, the first line of a key counting, as a lookup of that key would find it.
template <typename Record, typename Field = AnyProfileField<Record>>
Record ReadRecord(const IniDocument& doc, const QString& section, const Record& defaults,
                  std::span<const ProfileKey<Record, Field>> keys) {
    Q_ASSERT(keys.size() <= kMaxRecordKeys);
    Record r = defaults;
    std::bitset<kMaxRecordKeys> taken;
    std::size_t next = 0; // a section written from the table has its keys in the table's order
    doc.VisitKeys(section, [&](QStringView key, QStringView value) {
        for (std::size_t n = 0; n < keys.size(); ++n) {
            const std::size_t i = (next + n) % keys.size();
            if (!SameKeyName(key, QLatin1StringView(keys[i].name)))
                continue;
            next = i + 1;
            if (taken[i])
                return;
            taken.set(i);
            std::visit(
                [&](auto member) {
                    using T = std::remove_cvref_t<decltype(r.*member)>;
                    if constexpr (std::is_same_v<T, QString>) {
                        // The default's text is shared rather than copied: most records keep it.
                        if (value != defaults.*member)
                            r.*member = value.toString();
                    } else if constexpr (std::is_same_v<T, int>) {
                        r.*member = ParseProfileInteger(value).value_or(defaults.*member);
                    } else if constexpr (std::is_same_v<T, bool>) {
                        r.*member =
                            ParseProfileInteger(value).value_or(defaults.*member ? 1 : 0) != 0;
                    } else {
                        r.*member = ParseProfileInteger(value);
                    }
                },
                keys[i].field);
            return;
        }
    });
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
