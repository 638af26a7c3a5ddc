#pragma once
// The content packs' way into the rules engine. The data-model library knows
// packs, races, powers and token types only by name and number (its tables);
// the classes behind the names live in the pack libraries
// (datamodel/packs/<pack>/), and each pack adds one registrar here while the
// program starts. When the data-model library loads, every registrar added
// so far registers its classes for lookup by class name; a registrar added
// after that registers at once. Nothing calls into a pack by name, so a
// program keeps its packs only by linking them through the kvpacks target,
// which links every pack whole. Registration happens at start-up, on one
// thread; the registry does not lock.
#include <string>
#include <vector>

namespace kvdm {

class PackRegistrar {
public:
    virtual ~PackRegistrar() = default;
    // The pack's folder name ("base", "ashgrove", ...); unique.
    virtual const std::string& packName() const = 0;
    // Registers the pack's component pack, races and powers by class name.
    virtual void registerClasses() const = 0;
};

class PackRegistry {
public:
    // Adds a pack. Throws std::logic_error when another registrar already
    // uses the name.
    static void add(const PackRegistrar& pack);
    // The packs added so far, in the order they were added.
    static std::vector<const PackRegistrar*> packs();
    // Has every pack added so far register its classes, and every pack added
    // later register at once; the data-model library calls it as it loads.
    static void registerAll();
};

// The usual registrar: a name and a function, added when it is constructed.
// A pack defines one at namespace scope in one of its sources:
//   const kvdm::FunctionPackRegistrar registrar("ashgrove", &registerAshgroveClasses);
class FunctionPackRegistrar final : public PackRegistrar {
public:
    FunctionPackRegistrar(std::string name, void (*registerFunction)());
    const std::string& packName() const override { return _name; }
    void registerClasses() const override { _register(); }

private:
    std::string _name;
    void (*_register)();
};

} // namespace kvdm
