#pragma once
// Root of the foundation's objects and the run-time class registry.
#include <iosfwd>
#include <string>

namespace VRN {

class VRNObject {
public:
    virtual ~VRNObject() = default;
    // "[VRNObject:<address>]", for logs.
    virtual std::string description() const;
};

std::ostream& operator<<(std::ostream& os, const VRNObject& object);

class DynObject;

// One static record per class: its name and how to make one. The registry
// keeps pointers to records and owns none of them.
class DynObjectClass {
public:
    using Creator = DynObject* (*)();

    DynObjectClass(std::string name, Creator creator);
    explicit DynObjectClass(std::string name); // abstract: no creator
    DynObjectClass(const DynObjectClass&) = delete;
    DynObjectClass& operator=(const DynObjectClass&) = delete;

    const std::string& name() const { return _name; }
    Creator creator() const { return _creator; }

    // A later registration under the same name replaces the earlier one.
    void registerClass() const;
    // Exact, case-sensitive lookup; null when absent. Never throws.
    static const DynObjectClass* findByName(const std::string& name);
    // A new instance owned by the caller, or null for an abstract record.
    DynObject* createInstance() const;
    // The name after the first "::", or the whole name.
    std::string getShortName() const;

private:
    std::string _name;
    Creator _creator = nullptr;
};

class DynObject : public VRNObject {
public:
    ~DynObject() override = default;
    // "[<class name>:<address>]".
    std::string description() const override;
    virtual const DynObjectClass& getDynClass() const = 0;
    // The record of this base itself (abstract).
    static const DynObjectClass& dynClass();
};

} // namespace VRN

// Declares the static record and getDynClass of a registered class.
#define VRN_DECLARE_DYNCLASS                                          \
public:                                                               \
    static const ::VRN::DynObjectClass& dynClass();                   \
    const ::VRN::DynObjectClass& getDynClass() const override;

// Defines them for a concrete class under the given registered name.
#define VRN_IMPLEMENT_DYNCLASS(Class, Name)                           \
    const ::VRN::DynObjectClass& Class::dynClass()                    \
    {                                                                 \
        static const ::VRN::DynObjectClass record(                    \
            Name, []() -> ::VRN::DynObject* { return new Class(); }); \
        return record;                                                \
    }                                                                 \
    const ::VRN::DynObjectClass& Class::getDynClass() const { return dynClass(); }

// Defines them for an abstract class (a record with no creator).
#define VRN_IMPLEMENT_ABSTRACT_DYNCLASS(Class, Name)                  \
    const ::VRN::DynObjectClass& Class::dynClass()                    \
    {                                                                 \
        static const ::VRN::DynObjectClass record(Name);              \
        return record;                                                \
    }                                                                 \
    const ::VRN::DynObjectClass& Class::getDynClass() const { return dynClass(); }
