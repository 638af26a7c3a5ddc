#pragma once
// Other processes for tests: a forked child for work that changes
// process-wide state, and shell commands the test builds itself, each with
// a time limit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs the body in a forked child so that process-wide state (the logging
// core, the global locale) does not leak into other tests. The child's exit
// code is the body's result (98 when it threw); -1 when the child crashed or
// outlived the limit (it is then killed).
int runInChild(const std::function<int()>& body, std::chrono::seconds limit = std::chrono::seconds(20));

// A writer killed with SIGKILL half-way through a file. The write runs in a
// forked child whose files may not grow past limitBytes: the write that
// would pass that size stops the child where it is (its files stay open and
// half written), whileStopped (when given) runs with the child's pid, and
// the child is then killed with SIGKILL. The child's pid once it is dead;
// -1 when the write ended before the limit, or the child did not stop within
// the time limit or did not die of the kill.
int killMidWrite(const std::function<void()>& write, std::size_t limitBytes,
                 const std::function<void(int pid)>& whileStopped = {},
                 std::chrono::seconds limit = std::chrono::seconds(60));

// Runs a shell command line built by the test itself (never from data under
// test) and puts its standard output in output, when given. The command's
// exit code; -1 when it could not start or did not exit normally.
int runCommand(const std::string& commandLine, std::string* output = nullptr);

// Output of such a command line, cut off by timeout(1) after 300 seconds: a
// guard against a tool that hangs, long enough for a busy machine.
std::string runTool(const std::string& commandLine);

// Whether the shell finds the command.
bool haveCommand(const std::string& name);

// The system's Python interpreter, "/usr/bin/python3", which has the
// python3-* packages the tests use (plain "python3" where it is missing).
// A version manager's shim found first on the PATH costs each start a
// tenth of a second of a core, and tests start a few hundred interpreters.
const std::string& python();

// The name of every thread of this process, as the system shows it
// (/proc/self/task/*/comm, without the line break), in no particular order.
std::vector<std::string> threadNames();

} // namespace testsupport
