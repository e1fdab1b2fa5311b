// Makes every fault of the project's own code end the process at once, with one line
// on standard error that tools/wine-exec turns into its crash report:
//
//   fault-report: page fault on write access to 00000000 at address 6A2C1234 in Corvel.dll
//
// Wine (like Windows) swallows faults raised in window procedures, hooks and timer
// callbacks that it called, and in a DLL's DllMain at unload, and the program carries on
// as if nothing happened. A handler that sees each exception first (before any frame's
// handler) reports the faults raised outside the system's own modules: the program,
// Corvel.dll, the stand-ins, and code in no module at all (a jump through a bad pointer).
// Faults inside system modules are theirs to handle (wine probes memory that way), and
// exceptions that are no faults (C++ exceptions, the class library's, wine's own) pass.
// abort() gets a line of its own as well.
//
// Every test program (through its main) and every host stand-in program installs it
// first thing.
#pragma once

namespace hostsupport {

void InstallFaultReport();

}  // namespace hostsupport
