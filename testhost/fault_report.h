// A vectored exception handler, installed once by the first plug-in call
// on the host thread: an access violation (or another hardware fault) while
// a plug-in call runs is reported with the callback's name, the faulting
// code and data addresses and, for host memory, the guarded buffer hit;
// then the process ends through host_fatal. Faults that system code takes
// and handles itself are left to it.
#pragma once

void fault_report_install();
