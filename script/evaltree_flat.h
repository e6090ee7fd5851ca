// FlatCode: a numeric expression of a tree (numbers, cached names,
// elements of cached arrays, + - * / % and unary -) laid out once more as a
// flat list of steps over one table of numbers, so that working it out is
// a loop over the steps instead of a walk of the nodes.
//
// The table holds the constants first, then the names' values (read from
// their variables when the run starts), then each step's result in step
// order. The variables and arrays are the ones the names' and elements'
// caches hold; they are looked up once per tree epoch, not once per read.
#pragma once

#include <cstdint>
#include <vector>

#include "script/evaltree.h"

namespace evaltree {

struct FlatCode {
    using Number = CTreeRunner::Number;
    enum class Op : uint8_t { kArith, kNegate, kElement };
    struct Step {
        Op op = Op::kArith;
        int32_t arith = 0;     // the operator of kArith
        int32_t a = 0;         // operands: places in the table
        int32_t b = 0;         // (an element's index is a)
        int32_t array = 0;     // kElement: the array's place in `sources`
        Node* node = nullptr;  // kElement: its node
    };

    // The most numbers of the table: a larger expression is walked.
    static constexpr int32_t kMaxValues = 32;

    // The flat form of a numeric node that is not a name or constant;
    // false when it does not fit (too large).
    bool Build(Node* root);

    std::vector<Number> constants;
    int32_t nameCount = 0;  // the first nameCount sources are names
    // Nodes whose caches hold what the run reads: names, then arrays.
    std::vector<Node*> sources;
    std::vector<Step> steps;
    int32_t result = 0;  // the table place of the value
    // The sources' cached variables and arrays, for the tree epoch `epoch`.
    std::vector<void*> places;
    uint32_t epoch = 0;
};

// A loop whose condition compares two numeric expressions and whose body
// and step are only stores of numeric expressions into plain names
// (assignments and += -= *= /=, and ++ or -- in the step), laid out as one
// list of steps over one table of numbers: the names' values are read
// from their variables once when the loop is entered, every store goes to
// the table and straight through to its variable, and a pass runs
// without a node being visited. The body may begin with IFs on one such
// comparison whose part is a BREAK or RETURN (without ELSE), and its first
// store may write an element of an array; elements of arrays may be read
// in the condition, those IFs and that first store.
//
// Nothing in such a pass can fail or reach outside the variables it names
// once its first store is made, so it is done whole or not at all: the
// pass is handed back to the node-by-node road, unchanged, at the
// condition (a stop request), before the first store (an IF that holds, an
// element that is not a number, an element store that the compact array
// cannot take), or before the step (an increment of a value that is not a
// long).
struct FlatLoop {
    using Number = CTreeRunner::Number;
    enum class Op : uint8_t {
        kArith,  // % (code), through the operators' arithmetic
        kAdd,
        kSubtract,
        kMultiply,
        kDivide,
        kNegate,
        kElement,  // to = array[a]
        kStore,
        kCompound,
        kIncrement,
        kStoreElement,  // array[a] = b
        kTest,          // the loop's condition: it ends when it does not hold
        kGuard,         // an IF at the body's start: the pass is handed back when it holds
        kRepeat,
        // The steps above for operands of kinds known before the pass
        // (see Typed): no kind is looked at.
        kAddLongs,
        kAddDoubles,
        kSubtractLongs,
        kSubtractDoubles,
        kMultiplyLongs,
        kMultiplyDoubles,
        kDivideDoubles,
        kDivideLongByDouble,  // (the typed arithmetic ends here)
        kCompoundLongs,       // += or -= of a long into a long
        kStoreLong,
        kStoreDouble,
        kWriteLong,  // the variable's place written through to it
        kWriteDouble,
        kTestLongs,  // mask: bit 0 holds for less, 1 for equal, 2 for greater
        kGuardLongs,
    };
    struct Step {
        Op op = Op::kArith;
        int32_t code = 0;  // the operator
        int32_t to = 0;    // the table place written (a variable's for stores)
        int32_t a = 0;     // operands: places in the table
        int32_t b = 0;
        int32_t array = 0;  // an element's array: its place in `arrays`
        int32_t mask = 0;   // kTestLongs, kGuardLongs
    };

    // The most numbers of the table, and of arrays: a larger loop is run
    // node by node.
    static constexpr int32_t kMaxValues = 48;
    static constexpr int32_t kMaxArrays = 8;

    // The flat form of a loop statement node; false when it does not fit.
    bool Build(Node* loop);

    // The table: constants, then the variables, then the steps' results.
    std::vector<Number> table;
    int32_t firstVariable = 0;
    // For each variable, the nodes whose caches hold it: names read, and
    // stores (whose caches follow the tree's store epoch).
    std::vector<std::vector<Node*>> variables;
    // The nodes whose caches hold the arrays: elements read, element stores.
    std::vector<Node*> arrays;
    // Passes handed back because of an element's value since the last pass
    // done: past a few, the loop is tried flat only now and then.
    mutable int32_t misses = 0;
    mutable uint32_t skipped = 0;
    // One pass: the condition's steps and its test (kTest: code the
    // comparison, a and b its operands), the body's steps, the
    // step part's steps, kRepeat.
    std::vector<Step> steps;

    // The steps for a pass whose variables start with the kinds in
    // `values` (the table as the loop is entered). Every pass leaves each
    // variable of the kind it started with or of one the steps do not
    // rely on: the steps' kinds are worked out over a pass and again until
    // they hold from pass to pass, a variable whose kind changes counting
    // as unknown, and each step whose operands' kinds are known becomes
    // its typed form. Kept for the last kinds asked for.
    const std::vector<Step>& Typed(const Number* values) const;
    mutable std::vector<Step> typed;
    mutable uint64_t typedKinds = 0;
    mutable bool typedBuilt = false;
};

}  // namespace evaltree
