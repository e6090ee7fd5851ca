// Calls of functions exported by external shared libraries: a script
// function declared "Name(params) IN library" runs the export Name of the
// library (loaded for the call and unloaded after it) with the arguments
// as exchange records (dllexchange.h).
//
// A crash inside the library cannot be caught: it ends the process, as
// any fault of code the process runs does.
#pragma once

#include <cstdint>

class CEvaluate;
class CEvalToken;
class CEvalValue;

// Opens a library as a script names it: the running program's own name
// (any folder, with or without ".exe", any case) is the process itself, so
// a program's exported job steps are found in it; "calvex.dll" is the
// extension library libcalvex.so (found on the loader's search path); any
// other name is opened as written. Null when it does not load; a non-null
// handle goes back with dlclose.
void* OpenDllLibrary(const char* library);

// Calls library's export name with argCount values popped from the
// evaluator's value stack (the last argument on top); the result value goes
// to *result. Failures are reported at the current token: E010 the library
// does not load, E011 the export is missing, E003 an argument cannot
// travel (nothing is called), E009 the function returned failure (its
// message is the text); a message of a successful call is W000. Returns
// true when the function returned non-zero.
bool CallDllFunction(CEvaluate& evaluator, const char* library, const char* name, int32_t argCount, CEvalValue* result);
