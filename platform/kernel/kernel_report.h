// One-line reports of the platform stand-ins (DMA, VIF, VU, kernel).
//
// Bad input never stops the machine: a stand-in that refuses something prints
// one line saying what and goes on. Lines go to stderr unless a test or the
// program installs a hook; a newline is added.
#pragma once

using KernelReportHook = void (*)(const char* line);

void kernelReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Null restores stderr.
void kernelSetReportHook(KernelReportHook hook);
