// Building the tree of a program: the token chain read once, operands
// taken from a stack of nodes as the value stack would give them.
#include <cstring>

#include "platform/kernel/trynew.h"
#include "script/builtins/builtins_registry.h"
#include "script/evaltree.h"
#include "script/evaltree_flat.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/statement_exec.h"
#include "script/variables.h"

using evaltree::Block;
using evaltree::Item;
using evaltree::Kind;
using evaltree::Node;

namespace {

// The node kind of an operator token and how many operands it takes; -1
// when the token does not fit a tree (it then runs token by token).
int32_t OperatorShape(int32_t id, int32_t argCount, Kind& kind)
{
    // A result of -1 is not handled here: take() in BuildItems refuses a negative count, and that
    // makes the whole block fall back to its tokens. The kind is set even then, so the node can be
    // created before the count is checked.
    switch (id) {
    case 0: kind = Kind::kEmptyOp; return 0;
    case kOpAdd:
    case kOpSubtract:
        // One operand makes a sign and two make arithmetic: kOpSubtract with argCount 1 gives
        // kMinus and 1, with argCount 2 kArith and 2, with argCount 3 -1.
        if (argCount == 1) {
            kind = id == kOpAdd ? Kind::kPlus : Kind::kMinus;
            return 1;
        }
        kind = Kind::kArith;
        return argCount == 2 ? 2 : -1;
    case kOpMultiply:
    case kOpDivide:
    case kOpModulo:
    case kOpBitAnd:
    case kOpBitOr:
    case kOpBitXor: kind = Kind::kArith; return argCount == 2 ? 2 : -1;
    case kOpGreater:
    case kOpLess:
    case kOpNotGreater:
    case kOpNotLess:
    case kOpEqual:
    case kOpNotEqual:
    case kOpAnd:
    case kOpOr:
    case kOpXor:
    case kOpContains: kind = Kind::kCompare; return argCount == 2 ? 2 : -1;
    case kOpNot: kind = Kind::kNot; return argCount == 1 ? 1 : -1;
    // The token's own argCount is ignored for assignments and increments; the fixed counts let
    // BuildItems read kids[0], and kids[1] of an assignment, once take() has succeeded.
    case kOpAssign: kind = Kind::kAssign; return 2;
    case kOpAddAssign:
    case kOpSubtractAssign:
    case kOpMultiplyAssign:
    case kOpDivideAssign:
    case kOpBitAndAssign:
    case kOpBitOrAssign:
    case kOpBitXorAssign: kind = Kind::kCompound; return 2;
    case kOpIncrement:
    case kOpDecrement: kind = Kind::kIncrement; return 1;
    default:
        // No operation: the operands are pushed, then the run fails.
        kind = Kind::kFailOp;
        return argCount >= 0 && argCount <= 2 ? argCount : -1;
    }
}

bool HasChar(const char* text, char c)
{
    // Null text counts as containing nothing, so callers need no check of their own.
    return text && std::strchr(text, c) != nullptr;
}

// Where MEMBER starts in a name "NAME.MEMBER" with one dot and a plain
// NAME (see Node::memberName); 0 for any other text.
int32_t MemberStart(const char* text)
{
    // TEXT must not be null. "ORDER.TOTAL" has its dot at 5 and gives 6, while "A.", ".B" and
    // "A.B.C" give 0. A real member starts at 2 or later, so 0 is free to mean none.
    const char* dot = std::strchr(text, '.');
    if (!dot || dot == text || text[0] == '_' || text[0] == '@' || text[0] == '[' || !dot[1] ||
        std::strpbrk(dot + 1, ".[]") != nullptr)
        return 0;
    return static_cast<int32_t>(dot - text) + 1;
}

// A constant or a name whose lookup a node may cache.
bool IsLeaf(const Node* node)
{
    return node->kind == Kind::kConst || (node->kind == Kind::kName && node->cacheableName);
}

// A built-in call whose handler is its direct form's and whose operands
// need no stack runs direct: it cannot unwind, and changes nothing itself.
void MarkDirectBuiltin(Node* node)
{
    if (node->kind != Kind::kBuiltin)
        return;
    // The row counts only while the registry still gives the same handler for this id; otherwise
    // the direct form would bypass the handler that is really registered. The argument count must
    // also fit the row's range and the fixed direct limit.
    const DirectBuiltinRow* row = FindDirectBuiltin(node->op);
    if (!row || FindBuiltinHandler(node->op) != row->handler || node->argCount < row->least ||
        node->argCount > row->most || node->argCount > evaltree::kDirectBuiltinArguments)
        return;
    bool pure = true;
    uint8_t inPlace = 0;
    // Goes from the last operand to the first, so that pure tells whether the operands after this
    // one are all pure. Bit i is set only then, since a later operand that changes something could
    // alter the value operand i refers to. With three operands of which only the middle one is
    // impure, bits 2 and 1 are set and bit 0 is not: 6.
    for (size_t i = node->kids.size(); i-- > 0;) {
        const Node* kid = node->kids[i];
        if (kid->canUnwind)
            return;
        if (pure)
            inPlace = static_cast<uint8_t>(inPlace | 1u << i);
        pure = pure && kid->pure;
    }
    node->direct = row;
    node->directInPlace = inPlace;
    // Clears what BuildItems set for calls in general. It has to happen before a parent takes this
    // node, because take() copies canUnwind and pure upwards at that moment.
    node->canUnwind = false;
    node->pure = pure;
}

bool IsNativeStatement(int32_t id)
{
    // Keywords outside this list become kDelegated nodes, and so does a listed keyword that
    // carries operands.
    switch (id) {
    case kKwIf:
    case kKwWhile:
    case kKwFor:
    case kKwTry:
    case kKwThrow:
    case kKwBreak:
    case kKwContinue:
    case kKwReturn: return true;
    default: return false;
    }
}

}  // namespace

// Nodes, shadow tokens and blocks are owned by the tree's own vectors; the pointers in kids, parts
// and items own nothing and end with the tree.
CEvalTree::~CEvalTree() = default;

void CEvalTree::ForgetVacant(const CVariableDict& locals, const CVariableDict& globals)
{
    // The common case: with no vacant record in either dictionary, the walk over the nodes is
    // saved.
    if (!locals.HasVacant() && !globals.HasVacant())
        return;
    const auto vacant = [&](const void* record) {
        return record && (locals.IsVacantRecord(record) || globals.IsVacantRecord(record));
    };
    // Places are compared by address, so a node caching a record that has since become vacant is
    // found whichever of the two dictionaries held it.
    for (const auto& node : m_nodes) {
        if (vacant(node->shadow->m_cachedValue))
            node->shadow->ClearCache();
        if (vacant(node->memberOwner))
            node->memberEpoch = 0;  // looked up again
    }
    for (const auto& flat : m_flats)
        for (const void* place : flat->places)
            if (vacant(place))
                flat->epoch = 0;  // read from the names' caches again
}

CEvalTree* CEvalTree::Of(CEvalProgram* program)
{
    const uint32_t version = g_tokenTextVersion.load(std::memory_order_relaxed);
    // The same text version means the earlier answer still holds, a failed build included: that
    // returns null without another try. While runs are active, an outdated tree is returned too,
    // since deleting it would leave those runs with dangling nodes.
    if (program->m_treeVersion == version || program->m_activeRuns > 0) {
        // A tree in use stays until its runs end, whatever changed.
        if (program->m_tree || program->m_treeFailed)
            return program->m_tree;
    }
    delete program->m_tree;
    program->m_tree = nullptr;
    program->m_treeVersion = version;
    // Marked as failed before the work starts, so each early return below leaves the program in
    // that state and the build is not repeated until the text version changes.
    program->m_treeFailed = true;
    CEvalTree* tree = TryNew<CEvalTree>();
    if (!tree)
        return nullptr;
    tree->m_textVersion = version;
    tree->m_root = tree->BuildBlock(program);
    // Only a root that has to run by tokens rejects the tree. A nested block in the same state
    // stays in it, and just that block runs token by token.
    if (!tree->m_root || tree->m_root->tokens) {
        delete tree;
        return nullptr;
    }
    program->m_tree = tree;
    program->m_treeFailed = false;
    return tree;
}

Node* CEvalTree::NewNode(Kind kind, CEvalToken* token)
{
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->token = token;
    node->op = token->m_id;
    node->argCount = token->m_argCount;
    // The default; BuildItems points stores that cache their target at m_storeEpoch instead.
    node->epochSource = &m_epoch;
    // The copy that holds the caches answers for the token in messages:
    // the same text, offset, length and line.
    auto shadow = std::make_unique<CEvalToken>(token->m_text, token->m_class, token->m_argCount, token->m_precedence,
                                               token->m_id, token->m_sourceOffset, token->m_length, token->m_line);
    // The raw pointer stays good when m_shadows grows, because the vector moves the owners and not
    // the tokens. The same holds for the node returned below.
    node->shadow = shadow.get();
    m_shadows.push_back(std::move(shadow));
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

Block* CEvalTree::BuildBlock(CEvalProgram* program)
{
    if (!program)
        return nullptr;
    m_blocks.push_back(std::make_unique<Block>());
    // Building nested blocks adds to m_blocks while this one is still being filled; the block is
    // on the heap, so the pointer survives that.
    Block* block = m_blocks.back().get();
    block->program = program;
    block->valueTokens = HasValueTokens(program);
    // Failure ends here and is not passed to the caller. Items collected so far are dropped, or a
    // half-built block could be run; their nodes remain owned by the tree.
    if (!BuildItems(block)) {
        block->items.clear();
        block->single = nullptr;
        block->tokens = true;
    }
    return block;
}

bool CEvalTree::BuildItems(Block* block)
{
    CEvalProgram* program = block->program;
    // Operands come before their operator in the chain: A, 2, + first stacks A and 2, then
    // replaces both with one + node whose kids are A and 2.
    std::vector<Node*> stack;
    const auto flush = [&] {
        for (Node* node : stack)
            block->items.push_back(Item{node, false});
        stack.clear();
    };
    // Takes count operands off the node stack as the node's children.
    const auto take = [&](Node* node, int32_t count) {
        if (count < 0 || static_cast<size_t>(count) > stack.size())
            return false;
        // Kids keep the order in which they were pushed, so kids[0] is the leftmost operand and,
        // for an assignment, the target.
        node->kids.assign(stack.end() - count, stack.end());
        stack.resize(stack.size() - static_cast<size_t>(count));
        // An element target is only ever the target of an assignment.
        const bool assigns =
            node->kind == Kind::kAssign || node->kind == Kind::kCompound || node->kind == Kind::kIncrement;
        for (size_t i = 0; i < node->kids.size(); ++i)
            if (node->kids[i]->kind == Kind::kTarget && !(assigns && i == 0))
                return false;
        // The node's own canUnwind and pure must be set before take(), as the kids' flags are
        // merged into them here: one kid that can unwind makes the parent do so, one impure kid
        // makes it impure.
        for (const Node* kid : node->kids) {
            node->canUnwind = node->canUnwind || kid->canUnwind;
            node->pure = node->pure && kid->pure;
        }
        stack.push_back(node);
        return true;
    };
    // Whether a node qualifies for CTreeRunner::FastNumber.
    const auto markNumeric = [](Node* node) {
        bool numeric = false;
        switch (node->kind) {
        case Kind::kConst: numeric = node->literal.m_type == kEvalLong || node->literal.m_type == kEvalDouble; break;
        case Kind::kName: numeric = node->cacheableName; break;
        case Kind::kElement: numeric = node->argCount == 1 && !HasChar(node->token->m_text, '.'); break;
        // Relies on the order of the operator ids: those up to kOpModulo qualify, the bit
        // operators do not.
        case Kind::kArith: numeric = node->op <= kOpModulo; break;
        case Kind::kMinus: numeric = true; break;
        default: break;
        }
        // Needs the kids, so it runs after take(). A + 2 is numeric if A is a cacheable name; A +
        // "x" is not, because of the string constant.
        for (const Node* kid : node->kids)
            numeric = numeric && kid->numeric;
        node->numeric = numeric;
        node->numericShape = numeric;
    };
    // Bounds the walk in case the links form a loop: with a count of 3, four tokens pass and a
    // fifth makes the build fail.
    int32_t guard = program->GetCount() + 1;
    for (int32_t index = program->m_first; index >= 0;) {
        CEvalToken* token = program->GetToken(index);
        if (!token || guard-- <= 0)
            return false;
        index = token->m_next;
        const char* text = token->m_text ? token->m_text : "";
        switch (token->m_class) {
        case kTokName: {
            // A name read off the stack (".member") fits no tree.
            if (text[0] == '.')
                return false;
            Node* node = NewNode(Kind::kName, token);
            node->cacheableName = text[0] && text[0] != '_' && text[0] != '@' && !HasChar(text, '.');
            node->memberAt = MemberStart(text);
            node->memberName = node->memberAt > 0;
            markNumeric(node);
            stack.push_back(node);
            break;
        }
        case kTokBinary:
        case kTokHex:
        case kTokNumber:
        case kTokString:
        case kTokDate:
        case kTokLogical:
        case kTokNull: {
            Node* node = NewNode(Kind::kConst, token);
            // Must come before markNumeric, which reads the type of the literal.
            LiteralValue(token, node->literal);
            node->plainTarget =
                token->m_class == kTokString && text[0] && text[0] != '_' && text[0] != '[' && !HasChar(text, '.');
            markNumeric(node);
            stack.push_back(node);
            break;
        }
        case kTokOperator: {
            Kind kind = Kind::kArith;
            const int32_t operands = OperatorShape(token->m_id, token->m_argCount, kind);
            Node* node = NewNode(kind, token);
            node->pure =
                kind != Kind::kAssign && kind != Kind::kCompound && kind != Kind::kIncrement && kind != Kind::kFailOp;
            if (!take(node, operands))
                return false;
            markNumeric(node);
            // An assignment's target can be a string constant holding the name, so its member
            // position is taken from the literal and not from the token's text.
            if (kind == Kind::kAssign && node->kids[0]->kind == Kind::kConst &&
                node->kids[0]->token->m_class == kTokString) {
                Node* target = node->kids[0];
                target->memberAt = MemberStart(target->literal.GetText());
                target->memberName = target->memberAt > 0;
            }
            node->simpleStore = (kind == Kind::kAssign || kind == Kind::kCompound) && node->kids[0]->plainTarget &&
                                IsLeaf(node->kids[1]);
            node->storeCache = (kind == Kind::kAssign || kind == Kind::kCompound || kind == Kind::kIncrement) &&
                               !node->kids.empty() &&
                               (node->kids[0]->plainTarget || node->kids[0]->kind == Kind::kTarget);
            // A store keeps its cached place under an epoch separate from that of the reading
            // nodes.
            if (node->storeCache)
                node->epochSource = &m_storeEpoch;
            break;
        }
        case kTokArrayElement: {
            if (token->m_argCount < 0 || token->m_argCount > 1)
                return false;
            Node* node = NewNode(Kind::kElement, token);
            if (!take(node, token->m_argCount))
                return false;
            markNumeric(node);
            break;
        }
        case kTokArrayTarget: {
            if (token->m_argCount != 1 || HasChar(text, '.'))
                return false;
            Node* node = NewNode(Kind::kTarget, token);
            // The target's literal carries the index count ahead of the name: ITEMS with one index
            // becomes "[1]ITEMS".
            CString target = "[";
            target += IntToString(token->m_argCount);
            target += "]";
            target += text;
            node->literal.SetCString(target);
            if (!take(node, 1))
                return false;
            break;
        }
        case kTokBuiltin:
        case kTokUserCall: {
            Node* node = NewNode(token->m_class == kTokBuiltin ? Kind::kBuiltin : Kind::kUserCall, token);
            node->canUnwind = true;
            node->pure = false;
            if (!take(node, token->m_argCount))
                return false;
            if (node->kind == Kind::kBuiltin)
                node->emptyTaker = CEvaluate::ValueTaker(program, token);
            node->directCall = node->kind == Kind::kUserCall && token->m_argCount <= evaltree::kDirectArguments;
            for (const Node* kid : node->kids)
                node->directCall = node->directCall && !kid->canUnwind && kid->kind != Kind::kTarget;
            // Comes last because it judges the kids that take() has attached; a user call is left
            // as it is.
            MarkDirectBuiltin(node);
            break;
        }
        case kTokKeyword: {
            const bool native = IsNativeStatement(token->m_id) && token->m_argCount == 0;
            Node* node = NewNode(native ? Kind::kStatement : Kind::kDelegated, token);
            node->canUnwind = true;
            node->pure = false;
            if (native) {
                // The fourth part of a try is not built as a block. A part that fits no tree does
                // not fail this statement, since BuildBlock then returns a block marked for its
                // tokens.
                for (int i = 0; i < 4; ++i)
                    if (token->m_sub[i] && !(token->m_id == kKwTry && i == 3))
                        node->parts[i] = BuildBlock(token->m_sub[i]);
                const Node* condition = node->parts[0] ? node->parts[0]->single : nullptr;
                // Qualifies a loop such as I < 10, where both sides are leaves and there is a
                // body. The test on op depends on the id order, which keeps out kCompare operators
                // numbered after kOpNotEqual. A kCompare node has two kids, so both can be read
                // unchecked.
                node->quickLoop = (token->m_id == kKwWhile || token->m_id == kKwFor) && condition &&
                                  condition->kind == Kind::kCompare && condition->op <= kOpNotEqual &&
                                  IsLeaf(condition->kids[0]) && IsLeaf(condition->kids[1]) && node->parts[1];
            }
            if (!take(node, token->m_argCount))
                return false;
            break;
        }
        case kTokSemicolon:
            // A target still on the stack here was never taken by an assignment, so the block
            // cannot be a tree. The check after the loop does the same for a chain without a final
            // semicolon.
            for (const Node* node : stack)
                if (node->kind == Kind::kTarget)
                    return false;
            flush();
            // An item without a node stands for the semicolon; it records whether the chain ends
            // there and which token follows.
            block->items.push_back(Item{nullptr, token->m_next < 0, token->m_next});
            break;
        default: return false;
        }
    }
    for (const Node* node : stack)
        if (node->kind == Kind::kTarget)
            return false;
    flush();
    // A block of one expression (and its last ";") that needs no stack.
    Node* only = nullptr;
    int expressions = 0;
    for (const Item& item : block->items) {
        if (item.node) {
            only = item.node;
            ++expressions;
        } else if (!item.last) {
            // A semicolon that is not the last rules the block out: 2 can only grow from here, so
            // "A; B;" ends at 3, while "A;" stays at 1.
            expressions = 2;
        }
    }
    if (expressions == 1 && !only->canUnwind && block->items.front().node == only)
        block->single = only;
    return true;
}
