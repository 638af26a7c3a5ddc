#pragma once
// The bindings check shared by controller tests: the member and callback
// names a compiled layout uses (as `gxbdump --names` lists them) against
// those the controller class registers. The loader skips a name only one
// side knows without a word, so the check is the only place it shows.
//
// Contract:
// - bindingMismatches answers "" when both sides know the same names, else
//   one line per name only one side knows ("layout only: member x").
// - Members and callbacks of every target type count; timelines do not.
#include "groundfloor/NodeLoadingFacilities.h"

#include "testsupport/Processes.h"

#include <set>
#include <sstream>
#include <string>

namespace groundfloortest {

inline std::string bindingMismatches(gx::extension::NodeLoadingFacilities& controller, const std::string& gxbiPath,
                                     const std::string& gxbdump)
{
    std::set<std::string> layout;
    std::istringstream lines(testsupport::runTool("'" + gxbdump + "' --names '" + gxbiPath + "'"));
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        const auto colon = line.find(':');
        if (space == std::string::npos || colon == std::string::npos)
            continue;
        const std::string kind = line.substr(0, space);
        if (kind == "member" || kind == "callback")
            layout.insert(kind + " " + line.substr(colon + 1));
    }
    std::set<std::string> bound;
    auto [members, callbacks] = controller.bindingNames();
    for (const auto& m : members)
        bound.insert("member " + m);
    for (const auto& c : callbacks)
        bound.insert("callback " + c);
    std::string out;
    for (const auto& name : layout)
        if (!bound.count(name))
            out += "layout only: " + name + "\n";
    for (const auto& name : bound)
        if (!layout.count(name))
            out += "class only: " + name + "\n";
    return out;
}

} // namespace groundfloortest
