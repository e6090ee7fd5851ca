#pragma once
// Runs the benchmarks' peers (and any shell command they need) from a small
// process forked before the program grows: the kernel counts a child's
// peak memory from its fork on, so a peer forked by a program holding its
// data would show that program's size. The launcher forks each command
// from its own small self, waits for it and sends back its exit status and
// its own peak, which peak_memory.cpp prints at the end.

#include <string>

namespace bench {

// What one command run through the launcher left: its wait status (as
// std::system returns it; -1 when it could not be run) and its peak
// resident memory in KiB (0 when unknown).
struct LaunchedRun {
    int status = -1;
    long peakKb = 0;
};

// Runs the shell command (/bin/sh -c) in this program's current folder and
// environment, its standard output going to outputPath when one is given
// (else to this program's); stderr stays this program's.
LaunchedRun Launch(const std::string& command, const std::string& outputPath = std::string());

// Runs the command as Launch does, its standard output read into out.
LaunchedRun LaunchReading(const std::string& command, std::string& out);

// std::system through the launcher.
int System(const std::string& command);

// The largest peak of the commands run through the launcher so far, KiB.
long LargestLaunchedPeakKb();

}  // namespace bench
