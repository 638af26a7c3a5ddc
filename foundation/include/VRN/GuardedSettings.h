#pragma once
// One process-wide record of settings read and written from any thread:
// GuardedSettings<Record>::read(&Record::field) and write(&Record::field,
// value), update(change) for several fields at once. The record starts from its default member values.
//
// Contract: every read and write holds the record's own mutex, so a read
// never sees half of a write; values are copied in and out.
#include <mutex>

namespace VRN {

template <typename Record>
class GuardedSettings {
public:
    template <typename T>
    static T read(T Record::*field)
    {
        std::lock_guard<std::mutex> lock(mutex());
        return record().*field;
    }

    template <typename T>
    static void write(T Record::*field, const T& value)
    {
        std::lock_guard<std::mutex> lock(mutex());
        record().*field = value;
    }

    // Several fields changed under one lock.
    template <typename Change>
    static void update(Change change)
    {
        std::lock_guard<std::mutex> lock(mutex());
        change(record());
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static Record& record()
    {
        static Record r;
        return r;
    }
};

} // namespace VRN
