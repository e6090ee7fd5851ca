// What the two lean forms of a script function (CLeanFunction on frames
// of numbers, CLeanValueFunction on frames of values) share: the body's
// single expressions, and the form kept in the function, made again when
// the functions or the body changed and checked with the forms of every
// function it calls.
#pragma once

#include <cstring>
#include <memory>
#include <unordered_set>

#include "script/evaltree.h"
#include "script/evaluate.h"
#include "script/scriptfunction.h"

namespace evaltree {

// The one expression of a block (its ";" aside), or null.
inline const Node* OnlyExpression(const Block* block)
{
    if (!block || block->tokens || block->items.empty() || !block->items.front().node)
        return nullptr;
    for (size_t i = 1; i < block->items.size(); ++i)
        if (block->items[i].node)
            return nullptr;
    return block->items.front().node;
}

// The script function a call node names by a plain name (no library, no
// path), with as many operands as it is given; null otherwise.
inline CScriptFunction* PlainCallee(CEvaluate& ev, const Node* node)
{
    const char* text = node->token->m_text;
    if (!text || std::strchr(text, ':') || std::strchr(text, '.') ||
        node->argCount != static_cast<int32_t>(node->kids.size()))
        return nullptr;
    return ev.FindScriptFunction(text);
}

// Whether every function the form calls, and every one those call, has a
// current form that fits; kept(function) is a function's form.
template <class Form, class Kept>
bool LeanCalleesFit(const CEvaluate& ev, const Form& form, std::unordered_set<const Form*>& seen, Kept kept)
{
    if (!seen.insert(&form).second)
        return true;
    for (const typename Form::Node& node : form.nodes) {
        if (node.kind != Form::Kind::kCall)
            continue;
        const Form* callee = kept(node.callee);
        if (!callee || !callee->fits || !callee->Current(ev, node.callee) || !LeanCalleesFit(ev, *callee, seen, kept))
            return false;
    }
    return true;
}

// The form held in kept for the function as it is now, made by
// build(form) when there is none or it is out of date (start(form) first
// notes what it is made under); null when it does not fit. A function
// whose form is being made (recursion) counts as fitting for now; what
// calls it is checked again once everything is made.
template <class Form, class Deleter, class Start, class Build, class Kept>
const Form* LeanFormOf(CEvaluate& ev, CScriptFunction* function, std::unique_ptr<Form, Deleter>& held, bool& building,
                       Start start, Build build, Kept kept)
{
    Form* form = held.get();
    if (building)
        return form;
    if (!form || !form->Current(ev, function)) {
        held.reset(new Form);
        form = held.get();
        form->generation = ev.FunctionGeneration();
        form->body = function->body.get();
        form->paramCount = static_cast<int32_t>(function->params.size());
        start(*form);
        form->fits = true;
        building = true;
        form->fits = build(*form);
        building = false;
        if (!form->fits) {
            form->nodes.clear();
            form->statements.clear();
        }
    }
    if (form->fits && !form->calleesChecked) {
        std::unordered_set<const Form*> seen;
        form->fits = LeanCalleesFit(ev, *form, seen, kept);
        form->calleesChecked = true;
    }
    return form->fits ? form : nullptr;
}

}  // namespace evaltree
