#pragma once
// Scenario-scoped contexts: the first step of a scenario that asks for a
// context class makes the object, later steps of the same scenario get the
// same one, and the end of the scenario drops them all.
//
// Contract:
// - One set of contexts per process, used from the thread that runs the
//   steps (the automation server's); ContextManager::purgeContexts is what
//   "end_scenario" does.
// - A context class needs a default constructor; it is made with shared
//   ownership and lives until the purge even if no scope holds it.
#include <map>
#include <memory>
#include <typeindex>

namespace cucumber {

class ContextManager {
public:
    static void purgeContexts();
    static std::size_t size();
    template <class T>
    static std::shared_ptr<T> get()
    {
        std::shared_ptr<void>& slot = contexts()[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return std::static_pointer_cast<T>(slot);
    }

private:
    static std::map<std::type_index, std::shared_ptr<void>>& contexts();
};

template <class T>
class ScenarioScope {
public:
    ScenarioScope() : _context(ContextManager::get<T>()) {}
    T& operator*() const { return *_context; }
    T* operator->() const { return _context.get(); }
    T* get() const { return _context.get(); }

private:
    std::shared_ptr<T> _context;
};

} // namespace cucumber
