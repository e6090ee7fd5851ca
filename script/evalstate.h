// One saved evaluator state (EVALUATESAVE, EVALUATERESTORE; evalstate.cpp):
// what the evaluator held at the save. The variables and arrays are moved
// into dictionaries of the state (the evaluator keeps its dictionary
// objects, which running function calls may point at).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/context_list.h"
#include "script/named_connections.h"
#include "script/variables.h"

struct CEvalView;

struct CEvalState {
    CEvalState();
    ~CEvalState();
    CEvalState(const CEvalState&) = delete;
    CEvalState& operator=(const CEvalState&) = delete;

    CEvalContextList::Items contexts;
    int32_t currentContext = -1;
    bool contextsKept = false;
    CVariableDict locals;
    CArrayDict arrays;
    CEvalConnectionList::Slots connections;
    std::vector<std::unique_ptr<CEvalView>> views;
};
