#pragma once
// The network namespace this process started in, kept open when the process
// moved into its private network (ProgramUnderTest.h): -1 while it never
// moved. What must be shared with every namespace of the machine, such as
// the private X servers, runs there.
namespace testsupport {

int& originalNetwork();

} // namespace testsupport
