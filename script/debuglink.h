// The evaluator's link to a debugger: the session attached to it (the
// debugger's connection and stepping state, script/debugger/), whether
// stops are wanted, and the module running now. The run loop's one
// per-token question is `on`.
#pragma once

#include <memory>

class CEvalDebugSession;
class CDebugState;

class CEvalDebugLink {
public:
    CEvalDebugLink();
    ~CEvalDebugLink();  // deletes the session (script/debugger/evaldebug.cpp)
    CEvalDebugLink(const CEvalDebugLink&) = delete;
    CEvalDebugLink& operator=(const CEvalDebugLink&) = delete;

    // On while a session is attached and stops are wanted.
    bool on = false;
    std::unique_ptr<CEvalDebugSession> session;
    // The module running now (text, name, digest); not owned.
    const CDebugState* info = nullptr;
};
