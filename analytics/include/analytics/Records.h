#pragma once
// Typed records: a record is a fixed, ordered list of field types, each
// holding its current value and its default. Outputs never look a field up
// by name; they walk a record and learn each field's number, name, kind,
// value and default from the field type itself.
//
// Contract:
// - A field starts with value == default == its declared default; it is
//   "set" when its value differs from its default (lists element by element).
// - Copying or assigning a record copies the current values only, in field
//   order; defaults stay the target's own. Self-assignment changes nothing.
// - signature() is "name:kindtext" per field joined by ",", independent of
//   the values.
// - walk(visitor, first) calls visitor(number, field) once per field in
//   order, numbering from first.
// - Records are values; mstruct_base has no virtual destructor and a record
//   is never deleted through it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mpxx {

enum class kind { string, sint16, sint32, sint64, flt, enumeration, flag, list };

template <kind K>
struct kind_info;
template <>
struct kind_info<kind::string> {
    using type = std::string;
    static constexpr const char* signature = ":string";
};
template <>
struct kind_info<kind::sint16> {
    using type = std::int16_t;
    static constexpr const char* signature = ":sint16";
};
template <>
struct kind_info<kind::sint32> {
    using type = std::int32_t;
    static constexpr const char* signature = ":sint32";
};
template <>
struct kind_info<kind::sint64> {
    using type = std::int64_t;
    static constexpr const char* signature = ":sint64";
};
template <>
struct kind_info<kind::flt> {
    using type = float;
    static constexpr const char* signature = ":flt";
};
// Enumerations, flags and lists print no kind word of their own.
template <>
struct kind_info<kind::enumeration> {
    using type = std::int32_t;
    static constexpr const char* signature = ":unknown";
};
template <>
struct kind_info<kind::flag> {
    using type = std::int32_t;
    static constexpr const char* signature = ":unknown";
};
template <>
struct kind_info<kind::list> {
    using type = std::vector<std::string>;
    static constexpr const char* signature = ":unknown";
};

// Storage of one field type; the declaring type adds its name and default.
template <kind K>
struct field {
    using value_type = typename kind_info<K>::type;
    static constexpr mpxx::kind field_kind = K;

    explicit field(value_type declared) : value(declared), default_value(std::move(declared)) {}
    bool is_set() const { return !(value == default_value); }

    value_type value;
    value_type default_value;
};

class mstruct_base {
public:
    virtual std::string signature() const = 0;

protected:
    mstruct_base() = default;
    mstruct_base(const mstruct_base&) = default;
    mstruct_base& operator=(const mstruct_base&) = default;
    ~mstruct_base() = default;
};

template <typename... Fields>
class mstruct : public mstruct_base, public Fields... {
public:
    static constexpr std::size_t field_count = sizeof...(Fields);

    mstruct() = default;
    mstruct(const mstruct& other) : mstruct_base(), Fields()... { _assign(other); }
    mstruct& operator=(const mstruct& other)
    {
        if (this != &other)
            _assign(other);
        return *this;
    }
    ~mstruct() = default;

    template <class F>
    typename F::value_type& get()
    {
        return static_cast<F&>(*this).value;
    }
    template <class F>
    const typename F::value_type& get() const
    {
        return static_cast<const F&>(*this).value;
    }
    template <class F>
    const typename F::value_type& default_of() const
    {
        return static_cast<const F&>(*this).default_value;
    }
    template <class F>
    bool is_set() const
    {
        return static_cast<const F&>(*this).is_set();
    }

    std::string signature() const override
    {
        std::string text;
        ((text += (text.empty() ? "" : ","), text += Fields::name, text += kind_info<Fields::field_kind>::signature),
         ...);
        return text;
    }

    template <class Visitor>
    void walk(Visitor&& visitor, int first = 0) const
    {
        int number = first;
        (visitor(number++, static_cast<const Fields&>(*this)), ...);
    }

    // Copies the current value of each of this record's fields from a
    // record that holds the same field types (more of them, in any order).
    template <class Source>
    void fill_from(const Source& source)
    {
        ((static_cast<Fields&>(*this).value = static_cast<const Fields&>(source).value), ...);
    }

private:
    void _assign(const mstruct& other)
    {
        ((static_cast<Fields&>(*this).value = static_cast<const Fields&>(other).value), ...);
    }
};

} // namespace mpxx
