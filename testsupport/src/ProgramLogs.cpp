// Log files of programs under test.
#include "testsupport/ProgramLogs.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string programLogFolder(const std::string& stateHome, const std::string& program)
{
    // The maker's folder the program's state folder is named after.
    return stateHome + "/Vornhale/" + program;
}

std::string programLog(const std::string& stateHome, const std::string& file, const std::string& program)
{
    const std::string path = programLogFolder(stateHome, program) + "/" + file;
    std::error_code error;
    return std::filesystem::exists(path, error) ? readFile(path) : std::string();
}

StateHome::StateHome()
{
    if (const char* previous = std::getenv("XDG_STATE_HOME"))
        _previous = previous;
    setenv("XDG_STATE_HOME", _folder.path().c_str(), 1);
}

StateHome::~StateHome()
{
    if (_previous)
        setenv("XDG_STATE_HOME", _previous->c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

} // namespace testsupport
