#pragma once
// A table from property names to the setters of one node class for one
// value type: a loader's handler looks a name up here and passes the names
// the table does not hold on to its base class.
//
// Contract:
// - apply casts the node to the table's class unchecked: a loader only gets
//   the nodes it created.
// - A name the table does not hold changes nothing: holds and apply answer
//   false.
#include "gx/GXNode.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace gx {
namespace extension {

template <class Node, class Value>
class GXBPropertySetters {
public:
    using Setter = std::function<void(Node&, const Value&)>;

    GXBPropertySetters(std::initializer_list<std::pair<const std::string, Setter>> rows) : _setters(rows) {}

    bool holds(const std::string& name) const { return _setters.count(name) != 0; }

    bool apply(GXNode* node, const std::string& name, const Value& value) const
    {
        auto it = _setters.find(name);
        if (it == _setters.end())
            return false;
        it->second(*static_cast<Node*>(node), value);
        return true;
    }

private:
    std::map<std::string, Setter> _setters;
};

} // namespace extension
} // namespace gx
