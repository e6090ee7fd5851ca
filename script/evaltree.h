// CEvalTree: a program compiled once more, from its chain of tokens into a
// tree of typed nodes that runs without reading the tokens again.
//
// Each statement part (sub-program) becomes a block of items: the
// expressions between the ";" tokens as trees (an operator's operands are
// its children, in token order), the ";" tokens themselves, and statement
// nodes whose parts are blocks again. Nodes keep their lookups (the
// variable, array or function a name led to) in caches of their own,
// checked against the tree's epoch, which moves on whenever what the
// caches were filled under may have changed.
//
// The tree keeps the token-by-token semantics exactly: a node whose
// operands are plain values computes them directly, with typed paths for
// longs, doubles, dates, logical values and texts and the operators'
// own routines for everything else; a node with an operand that may leave
// no value (a call, a statement) takes its operands from the value stack
// as the token loop would, and when such an operand leaves none, or a
// statement ends the run from inside an expression, the rest of that part
// runs token by token from the token after it, with the value stack as the
// token loop would have it. A program whose tokens do not form such trees
// runs token by token.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/value/evalvalue.h"
#include "script/tokens.h"

class CEvalArray;
class CEvalOleObject;
class CEvaluate;
class CEvalTree;
class CLeanFunction;
struct CLeanCode;
class CLeanValueFunction;
class CVariableDict;
struct CScriptFunction;
struct DirectBuiltinRow;

// The value of a constant token (number, hex, logical, string, date,
// binary constant or null) as the interpreter pushes it.
void LiteralValue(const CEvalToken* token, CEvalValue& out);

namespace evaltree {

enum class Kind : uint8_t {
    kConst,      // constant: literal holds its value
    kName,       // class 1
    kPlus,       // unary +
    kMinus,      // unary -
    kNot,        // NOT
    kArith,      // binary + - * / % & | ^
    kCompare,    // comparisons, AND, OR, XOR, $
    kEmptyOp,    // operator id 0: an empty value
    kFailOp,     // ^^ and unknown operators: F004
    kAssign,     // =
    kCompound,   // += -= *= /= &= |= ^=
    kIncrement,  // ++ --
    kElement,    // class 18: array element read
    kTarget,     // class 19: array element target "[n]NAME" above its index
    kBuiltin,    // class 3
    kUserCall,   // class 13
    kStatement,  // IF (IIF), WHILE, FOR, TRY, THROW, BREAK, CONTINUE, RETURN
    kDelegated,  // other statements: run by the token interpreter's executor
};

struct Block;
struct FlatCode;
struct FlatLoop;

// The most operands a call passes to a script function directly.
constexpr int32_t kDirectArguments = 8;
// The most operands of a built-in computed straight from them.
constexpr int32_t kDirectBuiltinArguments = 3;

struct Node {
    Kind kind = Kind::kConst;
    int32_t op = 0;  // operator, built-in or statement id
    int32_t argCount = 0;
    // A call or statement, or a node with one below it: it may leave no
    // value or end the run, so its parent takes it from the value stack.
    bool canUnwind = false;
    // Evaluating it changes no variable.
    bool pure = true;
    // A name read with a cached lookup (not "_...", "@...", dotted).
    bool cacheableName = false;
    // A constant assignment target that the operators look up through the
    // cache of their token: a plain name ("_..." names are watched by the
    // assignment, so they take the full road).
    bool plainTarget = false;
    // A loop whose condition compares two names or constants and whose
    // body and step may be stores of a name or constant (see
    // CTreeRunner::QuickLoop).
    bool quickLoop = false;
    // A call of a script function whose operands (at most
    // kDirectArguments) are computed without the value stack: see
    // CTreeRunner::CallDirect.
    bool directCall = false;
    // An assignment or compound assignment of a name or constant to a
    // plain name.
    bool simpleStore = false;
    // An assignment, compound assignment or increment of a plain name or
    // of an array element: its cache holds the variable or array written,
    // which the current data context cannot hide (fields are written only
    // through "ALIAS.FIELD"), so it follows the tree's store epoch.
    bool storeCache = false;
    // The tree's epoch the caches follow: m_storeEpoch for storeCache.
    const uint32_t* epochSource = nullptr;
    // Built of numbers, cached names, elements of cached arrays and + - *
    // / % and unary - only: it may be worked out as a long or double
    // without a value being made (see CTreeRunner::FastNumber).
    bool numeric = false;
    // An element that is numeric by its shape; numeric goes false while
    // the values it reads are no numbers (the full road takes them at
    // once), and true again when it reads a number.
    bool numericShape = false;
    // A built-in of a direct form (see DirectBuiltin) whose operands need
    // no stack: it gives a value or fails, so it cannot unwind, and it is
    // computed from its operands where they lie (CTreeRunner::EvalDirect).
    const DirectBuiltinRow* direct = nullptr;
    // Its operands read in place, one bit each: no later operand can
    // change them.
    uint8_t directInPlace = 0;
    // A numeric node above names and constants: its flat form (see
    // FlatCode), made on its first use; flatTried once that was tried.
    FlatCode* flat = nullptr;
    bool flatTried = false;
    // A numeric + - * / % of two names or constants, found so when the
    // flat form was tried: worked out from their values alone.
    bool leafArith = false;
    // A loop statement of numeric stores: its flat form (see FlatLoop),
    // made on its first run; flatLoopTried once that was tried.
    FlatLoop* flatLoop = nullptr;
    bool flatLoopTried = false;
    // A name "NAME.MEMBER" (one dot, NAME a plain name), read, or written
    // as the constant target of an assignment: the member of an automation
    // object held by the variable NAME, reached through memberOwner (the
    // variable, looked up in the tree epoch memberEpoch) while nothing
    // else can be what the path names (see CTreeRunner::MemberObject).
    bool memberName = false;
    int32_t memberAt = 0;  // where MEMBER starts in the text
    uint32_t memberEpoch = 0;
    CEvalValue* memberOwner = nullptr;
    // A plain name read as a field of the object cursor: the field's
    // index there last time (see CDataCursor::FindField).
    int32_t fieldHint = -1;
    // The field of the name among the fields of the stamp fieldStamp
    // (CDataCursor::GetFieldsStamp): while the object cursor's fields have
    // that stamp, it is the field without a comparison of names (see
    // RunPlainValue).
    uint32_t fieldStamp = 0;
    int32_t stampedField = -1;
    // A name on the pure road (see RunPureValue): the variable it found in
    // the tree's pure epoch, null for a field of the object cursor.
    CEvalValue* pureVariable = nullptr;
    CEvalToken* token = nullptr;  // the program's token
    // A built-in call: the token that takes its value (CEvaluate::ValueTaker).
    const CEvalToken* emptyTaker = nullptr;
    CEvalToken* shadow = nullptr;  // a copy holding this node's caches
    uint32_t epoch = 0;            // the tree's epoch the caches were filled in
    std::vector<Node*> kids;       // operands in token order
    CEvalValue literal;            // constants; a target's "[n]NAME" text
    Block* parts[4] = {nullptr, nullptr, nullptr, nullptr};
};

struct Item {
    Node* node = nullptr;  // null for a ";"
    bool last = false;     // a ";" that is the program's last token
    int32_t next = -1;     // a ";": the index of the token after it
};

struct Block {
    CEvalProgram* program = nullptr;
    std::vector<Item> items;
    // The only expression of the block (maybe followed by its last ";"),
    // when it can be computed without the value stack.
    Node* single = nullptr;
    // The program does not form trees: it runs token by token.
    bool tokens = false;
    // The program holds a token other than ";" (a value was written).
    bool valueTokens = false;
    // Whether single is a plain value of constants, names and operators
    // that cannot fail (see RunPlainValue): -1 not yet looked at.
    int8_t plainValue = -1;
    // The same for a pure value, which may read variables and call
    // built-ins that never fail (see RunPureValue).
    int8_t pureValue = -1;
};

}  // namespace evaltree

class CEvalTree {
public:
    ~CEvalTree();
    CEvalTree(const CEvalTree&) = delete;
    CEvalTree& operator=(const CEvalTree&) = delete;

    // The tree of a program, built on its first run and kept with it (made
    // again when a token's text changed); null when the program runs token
    // by token.
    static CEvalTree* Of(CEvalProgram* program);

    evaltree::Block* Root() const { return m_root; }
    // The token text version the tree was built in.
    uint32_t TextVersion() const { return m_textVersion; }

    // Cache epoch: a node's caches count only when filled in this epoch
    // (m_storeEpoch for the nodes whose cache is a variable or array
    // written, see Node::storeCache).
    uint32_t m_epoch = 1;
    uint32_t m_storeEpoch = 1;
    // Every cache stale from now on.
    void NewEpoch()
    {
        ++m_epoch;
        ++m_storeEpoch;
    }
    // Forgets the lookups that found a variable left vacant since (a kept
    // scope's local, see CVariableDict::VacateAllBut).
    void ForgetVacant(const CVariableDict& locals, const CVariableDict& globals);
    // What the caches of the last run were filled under (the evaluator,
    // its dictionaries, their names version, the cache generation), as
    // the token interpreter keeps it for a program.
    const void* m_keyEvaluator = nullptr;
    const void* m_keyLocals = nullptr;
    const void* m_keyGlobals = nullptr;
    const void* m_keyArrays = nullptr;
    uint32_t m_keyVersion = 0;
    // The dictionaries' stamps (see CVariableDict::GetStamp): while they
    // hold, a run of a function at one depth of recursion finds its
    // lookups again although other calls moved the names version on.
    uint32_t m_keyLocalsStamp = 0;
    uint32_t m_keyGlobalsStamp = 0;
    uint32_t m_keyArraysStamp = 0;
    uint32_t m_keyGeneration = 0;
    // The object cursor and its fields stamp (CDataCursor::GetFieldsStamp):
    // a name found as a variable was no field of that cursor, and stays
    // none while its fields keep the stamp.
    const void* m_keyCursor = nullptr;
    uint32_t m_keyFieldsStamp = 0;
    bool m_keyValid = false;
    // The stores' caches hold under the key whatever the current context.
    bool m_keyStoresValid = false;
    // The cache generation the epoch has seen.
    uint32_t m_seenGeneration = 0;
    // What the names of the pure road (RunPureValue) were looked up under:
    // the evaluator, its dictionaries, the names version, the cache
    // generation, the object cursor and its fields stamp. While it holds,
    // every name of the tree is what it was found to be in m_pureEpoch
    // (once m_pureFound is that epoch), or a name was not found
    // (m_pureMissed is that epoch: the full road runs it).
    struct PureKey {
        const void* evaluator = nullptr;
        const void* locals = nullptr;
        const void* globals = nullptr;
        const void* cursor = nullptr;
        uint32_t version = 0;
        uint32_t generation = 0;
        uint32_t fieldsStamp = 0;
        bool operator==(const PureKey&) const = default;
    };
    PureKey m_pureKey;
    uint32_t m_pureEpoch = 0;
    uint32_t m_pureFound = 0;
    uint32_t m_pureMissed = 0;
    // Values worked out and dropped again (a comparison's left operand, an
    // assignment's value), one per nesting depth, kept from pass to pass
    // so that a text made there again reuses its buffer.
    static constexpr int32_t kScratchValues = 8;
    CEvalValue m_scratch[kScratchValues];
    int32_t m_scratchDepth = 0;
    // The flat forms of its numeric nodes.
    std::vector<std::unique_ptr<evaltree::FlatCode>> m_flats;
    // The flat forms of its loops.
    std::vector<std::unique_ptr<evaltree::FlatLoop>> m_flatLoops;

private:
    // Made only by Of (through TryNew).
    template <class T, class... Args>
    friend T* TryNew(Args&&... args);
    CEvalTree() = default;
    evaltree::Block* BuildBlock(CEvalProgram* program);
    bool BuildItems(evaltree::Block* block);
    evaltree::Node* NewNode(evaltree::Kind kind, CEvalToken* token);

    evaltree::Block* m_root = nullptr;
    std::vector<std::unique_ptr<evaltree::Node>> m_nodes;
    std::vector<std::unique_ptr<evaltree::Block>> m_blocks;
    std::vector<std::unique_ptr<CEvalToken>> m_shadows;
    uint32_t m_textVersion = 0;
};

// Runs a tree for one evaluator: one object per run of the tree's program.
class CTreeRunner {
public:
    CTreeRunner(CEvaluate& ev, CEvalTree& tree);

    // CEvaluate::Run for the tree's program.
    int32_t Run(CEvalValue* result, bool keepCache);

    // What evaluating a node came to. kNothing: it left no value (a call
    // or statement); kUnwind: the part goes on token by token from m_resume
    // (or ends with m_endStatus when that is set); kStop: a stop request
    // seen at a token of this part.
    enum Outcome : uint8_t { kOk, kNothing, kFail, kStop, kUnwind };
    // A number the typed paths work with.
    struct Number {
        int32_t type;  // kEvalLong or kEvalDouble
        int32_t i;
        double d;
    };

    // A run of a block, as CEvaluate::Run runs its program.
    int32_t RunBlock(evaltree::Block* block, CEvalValue* result, bool keepCache);
    // Takes an empty value off the top of the stack (above stackTop).
    void DropEmptyTop(int32_t stackTop);
    // CEvaluate::CheckCondition for a block.
    int Condition(evaltree::Block* block, bool keepCache);
    // Passes of a loop statement run with its operands looked up once:
    // the condition's two values compared where they lie, a body or step
    // that is a simple store done in place, any other body or step run as
    // a block. It stops, before anything the loop statement would do
    // otherwise, when a value is of another kind, a lookup may have gone
    // stale, or a stop was requested.
    int QuickLoop(evaltree::Node* node, CEvalValue* slot, int32_t& bodyStatus);
    // Passes of a loop of numeric stores run in its flat form (see
    // FlatLoop), as QuickLoop answers; -1, with nothing done, when the
    // loop has none or its variables are not at hand as numbers.
    int FlatLoopPasses(evaltree::Node* node, CEvalValue* slot, int32_t& bodyStatus);

    // A comparison (ids 6-11) of two numbers as the operator decides it;
    // -1 for other operators.
    static int CompareNumbers(int32_t op, const Number& a, const Number& b);
    // + - * / % of two numbers as the operators compute them (none fails:
    // a zero divisor has its defined result), and unary -.
    static void ArithNumbers(int32_t op, const Number& a, const Number& b, Number& out);
    static void NegateNumber(Number& value);

private:
    // ---- evaltree_run.cpp: blocks, statements, calls ----
    // The block's items from the first given on (a pass of a loop body
    // whose items before it were done in place).
    int32_t RunItems(evaltree::Block* block, CEvalValue* result, int32_t stackTop, size_t first = 0);
    // A pass of a loop body of several items, as RunBlock runs it: items
    // that change or decide nothing but numbers through their caches
    // (assignments whose value is dropped, an IF whose comparison does
    // not hold) are done in place; from the first other item on, the
    // block's own road. usable goes false when an item's values were of
    // kinds the caches cannot take (the next passes take RunBlock).
    int32_t LoopPass(evaltree::Block* block, CEvalValue* result, bool& usable);
    int32_t Continue(evaltree::Block* block, int32_t resume, int32_t stackTop);
    // An IF whose condition is one comparison (of a statement node without
    // operands, not walked through): RunIf does what PushStatement would,
    // deciding the comparison where its values lie.
    bool QuickIf(const evaltree::Node* node) const;
    Outcome RunIf(evaltree::Node* node);
    // PushStatement for RETURN.
    Outcome RunReturn(evaltree::Node* node);
    Outcome PushStatement(evaltree::Node* node);
    Outcome PushCall(evaltree::Node* node);
    // A script function called with its operands computed straight into
    // temporaries that bind its parameters, when the call's cache holds
    // the function; kNothing, with nothing done, when it does not.
    Outcome CallDirect(evaltree::Node* node);
    // ---- evaltree_lean.cpp: calls of lean functions (see CLeanFunction) ----
    // A direct call's function run on a frame of its arguments' numbers,
    // its value into slot: 1 done, 0 not for the frame (nothing done), -1
    // given back by the run (nothing changed: the general road runs it).
    int CallLean(CScriptFunction* function, CEvalValue* const* args, int32_t count, CEvalValue* slot);
    // A call of a lean form on a frame; false: given back.
    bool LeanCall(const CLeanFunction& function, const Number* frame, Number& out);
    // Statements of a lean form: 1 returned out, 0 ran to their end, -1
    // given back.
    int LeanStatements(const CLeanFunction& function, const std::vector<int32_t>& list, const Number* frame,
                       Number& out);
    bool LeanValue(const CLeanFunction& function, int32_t index, const Number* frame, Number& out);
    // A lean form's steps run on a table of its own, as LeanStatements
    // answers (evaltree_leancode.cpp).
    int LeanRun(const CLeanCode& code, const Number* frame, int32_t paramCount, Number& out);
    // ---- evaltree_leanvalue.cpp: calls of lean value functions (see
    // CLeanValueFunction), as CallLean answers ----
    int CallLeanValue(CScriptFunction* function, CEvalValue* const* args, int32_t count, CEvalValue* slot);
    // A call of a form with its arguments (those whose bit is set in moves
    // are taken from where they lie: worked-out values of the caller's
    // table); false: given back.
    bool LeanValueCall(const CLeanValueFunction& function, const CEvalValue* const* args, uint32_t moves,
                       CEvalValue& out);
    // A form's steps run on a table of its own, as LeanStatements answers
    // (evaltree_leanvaluecode.cpp).
    int LeanValueRun(const CLeanValueFunction& function, const CEvalValue* const* args, uint32_t moves,
                     CEvalValue& out);
    // Pushes the operands; an operand that leaves no value unwinds.
    Outcome PushKids(evaltree::Node* node);
    // After code that may change anything (a built-in, a call, a name
    // looked up the full way): moves the epoch on when the caches may be
    // stale, and answers a stop request when the part has more tokens.
    Outcome AfterCallOut(const evaltree::Node* node);
    // Only the stop request of AfterCallOut.
    Outcome StopAfter(const evaltree::Node* node);
    // Only the epoch of AfterCallOut.
    void EpochAfterCallOut();
    // The automation object whose member a member node (see
    // Node::memberName) names: the value of the variable NAME when no
    // object cursor, current object, named data context or walk-through
    // can make the path mean something else; null otherwise (the full
    // road then).
    CEvalOleObject* MemberObject(evaltree::Node* node);
    // A member node read, or written by an assignment, through
    // MemberObject; kNothing, with nothing done, when it gives none.
    Outcome ReadMember(evaltree::Node* node, CEvalValue* out);
    Outcome WriteMember(evaltree::Node* node, const CEvalValue& value, CEvalValue* out);
    CEvalToken* Shadow(evaltree::Node* node)
    {
        const uint32_t epoch = *node->epochSource;
        if (node->epoch != epoch) {
            node->shadow->ClearCache();
            node->epoch = epoch;
        }
        return node->shadow;
    }
    bool KeyValid() const;
    // The object cursor is the one the caches were filled under, with the
    // same fields.
    bool CursorHolds() const;
    // The key holds for the stores' caches (all but the current context).
    bool StoreKeyValid() const;
    // The names the caches were filled under are still the variables
    // found: the names version is unchanged, or (no current object, no
    // dictionary shared with a thread) the dictionaries' stamps are.
    bool NamesHold() const;
    void RecordKey();

    // ---- evaltree_expr.cpp: expressions ----
    // The node's value onto the value stack (a temporary of the pool).
    Outcome Push(evaltree::Node* node);
    // The value of a node that cannot unwind into out.
    Outcome EvalTo(evaltree::Node* node, CEvalValue* out);
    // The value of a name or constant without a copy, when it is at hand.
    const CEvalValue* Peek(evaltree::Node* node)
    {
        if (node->kind == evaltree::Kind::kConst)
            return &node->literal;
        if (node->kind == evaltree::Kind::kName && node->cacheableName)
            return static_cast<const CEvalValue*>(Shadow(node)->m_cachedValue);
        return nullptr;
    }
    // A long or double worked out from cached values alone (false when a
    // value is of another type or not at hand: the full road then).
    bool FastNumber(evaltree::Node* node, Number& out)
    {
        // Constants and names here, the rest out of line.
        if (node->kind == evaltree::Kind::kConst || node->kind == evaltree::Kind::kName) {
            const CEvalValue* value = Peek(node);
            if (!value || (value->m_type != kEvalLong && value->m_type != kEvalDouble))
                return false;
            out.type = value->m_type;
            out.i = value->m_value.i;
            out.d = value->m_value.d;
            return true;
        }
        if (node->flat)
            return RunFlat(*node->flat, out);
        return FastNumberTree(node, out);
    }
    // FastNumber of a node above names and constants: its flat form,
    // or a walk of its nodes where it has none (WalkNumber).
    bool FastNumberTree(evaltree::Node* node, Number& out);
    bool RunFlat(evaltree::FlatCode& code, Number& out);
    // The passes of a flat loop over its table and its variables, as
    // FlatLoopPasses answers, through the loop's steps for the kinds its
    // variables start with (first); passes counts those done whole.
    int FlatPasses(const evaltree::FlatLoop& loop, const void* first, Number* values, CEvalValue* const* places,
                   CEvalArray* const* arrays, uint32_t& passes);
    bool WalkNumber(evaltree::Node* node, Number& out);
    // WalkNumber of a node of Node::leafArith.
    bool LeafArithNumber(evaltree::Node* node, Number& out);
    // An assignment, compound assignment or increment done through the
    // caches alone; false when nothing has been done. A counter's step in
    // line (evaltree_inline.h), the rest in FastAssignRest.
    bool FastAssign(evaltree::Node* node, CEvalValue* out);
    bool FastAssignRest(evaltree::Node* node, CEvalValue* out);
    // FastAssign's change of its target: a variable (place), or an element
    // of array, grown to only once the value is at hand.
    bool FastChange(evaltree::Node* node, CEvalValue* place, CEvalArray* array, int32_t index, CEvalValue* out);
    // A comparison's truth: 1, 0, or -1 with the outcome in fail.
    int EvalCompare(evaltree::Node* node, Outcome& fail);
    // EvalCompare with operands that are not both at hand.
    int EvalCompareWorkedOut(evaltree::Node* node, Outcome& fail);
    Outcome EvalName(evaltree::Node* node, CEvalValue* out);
    Outcome EvalBinary(evaltree::Node* node, CEvalValue* out);
    Outcome EvalAssign(evaltree::Node* node, CEvalValue* out);
    // An assignment to a plain name of a value that is not at hand.
    Outcome EvalStoreWorkedOut(evaltree::Node* node, CEvalValue* out);
    // The same for a compound assignment (+= and the others).
    Outcome EvalCompoundWorkedOut(evaltree::Node* node, CEvalValue* out);
    Outcome EvalElement(evaltree::Node* node, CEvalValue* out);
    // A built-in of a direct form: its operands read in place (copied
    // only when a later operand may change them), its value made in out.
    Outcome EvalDirect(evaltree::Node* node, CEvalValue* out);
    // An operand of a direct built-in where it lies: a name's or
    // constant's value, or an element of a cached array; null when it
    // must be worked out.
    const CEvalValue* PeekOperand(evaltree::Node* kid);
    Outcome EvalDirectOperands(evaltree::Node* node, CEvalValue* out);
    // The direct form on operands at hand; a failure takes the stack's road.
    Outcome CallDirectBuiltin(evaltree::Node* node, const CEvalValue* const* args, CEvalValue* out);
    // The call made through the value stack and the handler, with copies
    // of the operands.
    Outcome CallBuiltinOnStack(evaltree::Node* node, const CEvalValue* const* args, CEvalValue* out);
    // Copies of the values onto the stack (temporaries of the pool).
    bool PushCopies(const CEvalValue* const* values, int count);
    // Operands already computed into values: onto the stack, then the
    // token interpreter's routine for the operator.
    Outcome ApplyGeneric(evaltree::Node* node, const CEvalValue* const* operands, int count, CEvalValue* out);
    // The node's operands onto the stack and its operator applied there.
    Outcome PushOperator(evaltree::Node* node);
    // PushOperator for a binary operator whose right operand is a constant.
    Outcome PushWithConstant(evaltree::Node* node);
    // PushOperator for an assignment or compound assignment to a plain name.
    Outcome PushStore(evaltree::Node* node);
    // An assignment or compound assignment to a plain name whose target
    // and value (pushed: 2), or value alone (pushed: 1), are on the stack (the value of a call, say), stored
    // through the assignment's cache as the operator would store it;
    // kNothing, with nothing done, when the cache holds no variable or the
    // target is a reference.
    Outcome StorePushed(evaltree::Node* node, int32_t pushed = 2);

    CEvaluate& m_ev;
    CEvalTree& m_tree;
    // A built-in ran in the lean value call under way.
    bool m_leanBuiltins = false;
    int32_t m_resume = -1;
    int32_t m_endStatus = 0;
    // The dictionaries the run started with.
    const void* m_locals = nullptr;
    const void* m_globals = nullptr;
    const void* m_arrays = nullptr;
};
