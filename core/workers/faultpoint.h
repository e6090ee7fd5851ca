// Named points at which a test stops or holds a worker, so that the states
// a kill of the process rarely meets (a file imported but not yet posted, a
// table half loaded) are reached on purpose.
//
// The environment variable TAVRO_FAULT_POINTS lists the points, separated
// by commas: "name" holds the thread there for good (the test then kills the
// process), "name:ms" holds it that long. A point reached writes
// "fault point NAME" as a line to standard error first. Without the
// variable a point costs one test of a flag read once.
#pragma once

void FaultPoint(const char* name);
