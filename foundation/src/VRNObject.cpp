/*
 * Gives objects a printable description and keeps a table from class names to class records,
 * through which instances can be created by name. A record must be registered before findByName
 * can return it. The table stores plain pointers and takes no lock.
 */
#include "VRN/VRNObject.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <unordered_map>

namespace VRN {

namespace {
// A function-local static is built on first use, so static initialisers elsewhere can register
// classes in any order.
std::unordered_map<std::string, const DynObjectClass*>& registry()
{
    static std::unordered_map<std::string, const DynObjectClass*> map;
    return map;
}

std::string describe(const char* name, const void* address)
{
    return std::string("[") + name + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(address)) + "]";
}
} // namespace

std::string VRNObject::description() const { return describe("VRNObject", this); }

std::ostream& operator<<(std::ostream& os, const VRNObject& object) { return os << object.description(); }

DynObjectClass::DynObjectClass(std::string name, Creator creator) : _name(std::move(name)), _creator(creator) {}

DynObjectClass::DynObjectClass(std::string name) : _name(std::move(name)) {}

// A second record with the same name replaces the first. The table doesn't own the record, which
// must outlive its lookups.
void DynObjectClass::registerClass() const { registry()[_name] = this; }

const DynObjectClass* DynObjectClass::findByName(const std::string& name)
{
    auto& map = registry();
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

DynObject* DynObjectClass::createInstance() const { return _creator ? _creator() : nullptr; }

std::string DynObjectClass::getShortName() const
{
    if (_name.size() < 2)
        return _name;
    // Cuts at the first "::" only: "VRN::DynObject" gives "DynObject", but "A::B::C" gives "B::C".
    auto pos = _name.find("::");
    return pos == std::string::npos ? _name : _name.substr(pos + 2);
}

std::string DynObject::description() const { return describe(getDynClass().name().c_str(), this); }

const DynObjectClass& DynObject::dynClass()
{
    static const DynObjectClass record("VRN::DynObject");
    return record;
}

} // namespace VRN
