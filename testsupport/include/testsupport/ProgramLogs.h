#pragma once
// Where a program under test keeps its log files ("info.log", "network.log"
// and their ".old" companions): the user's state folder, which every test
// that starts a program points at a private folder (XDG_STATE_HOME), so that
// the logs it reads are its own program's and no other test's.
//
// Contract:
// - programLogFolder(stateHome, program) is the folder the program writes
//   into when it runs with XDG_STATE_HOME=stateHome ("Vornhale/<program>"
//   under it); nothing is created.
// - programLog(...) is the text of one of its files; empty when the file is
//   not there (yet: the program writes its logs out at the latest as it ends).
// - A StateHome points XDG_STATE_HOME of this process (and so of the programs
//   it starts) at a fresh private folder while it lives, and puts back the
//   value it found when it goes.
#include "testsupport/Files.h"

#include <optional>
#include <string>

namespace testsupport {

std::string programLogFolder(const std::string& stateHome, const std::string& program = "kestrevale");
std::string programLog(const std::string& stateHome, const std::string& file = "info.log",
                       const std::string& program = "kestrevale");

class StateHome {
public:
    StateHome();
    ~StateHome();
    StateHome(const StateHome&) = delete;
    StateHome& operator=(const StateHome&) = delete;

    const std::string& path() const { return _folder.path(); }
    std::string log(const std::string& program, const std::string& file = "info.log") const
    {
        return programLog(path(), file, program);
    }

private:
    TempDir _folder;
    std::optional<std::string> _previous;
};

} // namespace testsupport
