/*
 * Keeps one process-wide list of content packs and has them register their classes, either when
 * registerAll runs or, for a pack added after that, at once inside add.
 */
#include "kvdm/PackRegistry.h"

#include <stdexcept>
#include <utility>

namespace kvdm {

namespace {
// Function-local so that registrars in other translation units may add
// themselves during static initialisation in any order.
struct Registry {
    std::vector<const PackRegistrar*> packs;
    // Once registerAll sets this it stays true, so add can tell that a late pack must register
    // now.
    bool registered = false;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}
} // namespace

void PackRegistry::add(const PackRegistrar& pack)
{
    Registry& r = registry();
    for (const PackRegistrar* known : r.packs) {
        if (known == &pack)
            return;
        if (known->packName() == pack.packName())
            throw std::logic_error("Two content packs are named " + pack.packName());
    }
    r.packs.push_back(&pack);
    if (r.registered)
        pack.registerClasses();
}

std::vector<const PackRegistrar*> PackRegistry::packs() { return registry().packs; }

void PackRegistry::registerAll()
{
    Registry& r = registry();
    r.registered = true;
    for (const PackRegistrar* pack : r.packs)
        pack->registerClasses();
}

FunctionPackRegistrar::FunctionPackRegistrar(std::string name, void (*registerFunction)())
    : _name(std::move(name)), _register(registerFunction)
{
    // The members must be set before this call, since add asks for the pack name and may run
    // registerClasses at once.
    PackRegistry::add(*this);
}

} // namespace kvdm
