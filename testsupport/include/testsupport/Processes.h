#pragma once
// Other processes for tests: a forked child for work that changes
// process-wide state, and shell commands the test builds itself, each with
// a time limit.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Runs the body in a forked child so that process-wide state (the logging
// core, the global locale) does not leak into other tests. The child's exit
// code is the body's result (98 when it threw); -1 when the child crashed or
// outlived the limit (it is then killed).
int runInChild(const std::function<int()>& body, std::chrono::seconds limit = std::chrono::seconds(20));

// Runs a shell command line built by the test itself (never from data under
// test) and puts its standard output in output, when given. The command's
// exit code; -1 when it could not start or did not exit normally.
int runCommand(const std::string& commandLine, std::string* output = nullptr);

// Output of such a command line, cut off by timeout(1) after 300 seconds: a
// guard against a tool that hangs, long enough for a busy machine.
std::string runTool(const std::string& commandLine);

// Whether the shell finds the command.
bool haveCommand(const std::string& name);

// The name of every thread of this process, as the system shows it
// (/proc/self/task/*/comm, without the line break), in no particular order.
std::vector<std::string> threadNames();

} // namespace testsupport
