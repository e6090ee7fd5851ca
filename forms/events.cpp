/*
 * Fires form events as scripts: the event number picks an event name, the script kept under the
 * sender's name and that event name is run with the receiver's evaluator, and a logical false
 * coming back is a veto. The public firing functions differ in the arguments they name; they end
 * in Fire, which adds the context entries, keeps the result and reads the veto. Plain integer
 * arguments take their names from tables chosen by argument count and searched by event number. A
 * firing whose receiver, sender or evaluator is missing returns true, so the caller goes on.
 */
#include "forms/events.h"

#include <initializer_list>

#include "core/base/object.h"
#include "core/value/oleobject.h"
#include "forms/metadata.h"
#include "forms/scriptcontext.h"
#include "platform/ole/comclass.h"
#include "ui/framework/wnd.h"

// {D26CB273-8F72-42AC-9192-2158E79CA806}
const CLSID CLSID_DragDropDataObject = {0xD26CB273, 0x8F72, 0x42AC, {0x91, 0x92, 0x21, 0x58, 0xE7, 0x9C, 0xA8, 0x06}};

namespace {

// The event number is the index here, so the order is fixed: the tables below use bare numbers,
// such as 26 for EVENT_KEYPRESS and 70 for EVENT_TIMER. An entry inserted in the middle would
// shift the names after it.
const char* const kEventNames[kFormEventCount] = {
    "EVENT_ACTIVATE",
    "EVENT_ACTIVATEPAGE",
    "EVENT_AFTERDEACTIVATEPOPUP",
    "EVENT_AFTERROWCOLCHANGED",
    "EVENT_BEFOREACTIVATEPOPUP",
    "EVENT_BEFOREROWCOLCHANGED",
    "EVENT_BEGINDRAG",
    "EVENT_CLICK",
    "EVENT_COLLAPSED",
    "EVENT_COLLAPSING",
    "EVENT_COLUMNMOVED",
    "EVENT_COLUMNRESIZING",
    "EVENT_COMMAND",
    "EVENT_DBLCLICK",
    "EVENT_DESTROY",
    "EVENT_DOWNCLICK",
    "EVENT_DRAGDROP",
    "EVENT_DRAGOVER",
    "EVENT_DRAGSCROLL",
    "EVENT_EXCLICK",
    "EVENT_EXPANDED",
    "EVENT_EXPANDING",
    "EVENT_GOTFOCUS",
    "EVENT_INIT",
    "EVENT_INTERACTIVECHANGE",
    "EVENT_PROGRAMMATICCHANGE",
    "EVENT_KEYPRESS",
    "EVENT_LOSTFOCUS",
    "EVENT_MENUSELECTED",
    "EVENT_MIDDLECLICK",
    "EVENT_MIDDLEDOWN",
    "EVENT_MOUSEDOWN",
    "EVENT_MOUSEENTER",
    "EVENT_MOUSELEAVE",
    "EVENT_MOUSEMOVE",
    "EVENT_MOUSEUP",
    "EVENT_MOUSEWHEEL",
    "EVENT_MOVED",
    "EVENT_NODECLICK",
    "EVENT_NODEDBLCLICK",
    "EVENT_RESIZED",
    "EVENT_RIGHTCLICK",
    "EVENT_RIGHTDOWN",
    "EVENT_SORTED",
    "EVENT_VALID",
    "EVENT_WHEN",
    "EVENT_CLOSE",
    "EVENT_HSCROLLED",
    "EVENT_VSCROLLED",
    "EVENT_UNLOAD",
    "EVENT_HIDECOLUMN",
    "EVENT_BEFORESETFILTER",
    "EVENT_SETFILTER",
    "EVENT_BEFORESORT",
    "EVENT_MARK",
    "EVENT_ROWSTATE",
    "EVENT_APPEND",
    "EVENT_GRIDWHEN",
    "EVENT_GRIDVALID",
    "EVENT_PRINT",
    "EVENT_PRINTPREPARE",
    "EVENT_PRINTBEGIN",
    "EVENT_PRINTCHECKPAGE",
    "EVENT_PRINTSTARTPAGE",
    "EVENT_PRINTPAGEHEADER",
    "EVENT_PRINTPAGE",
    "EVENT_PRINTPAGEFOOTER",
    "EVENT_PRINTEND",
    "EVENT_PRINTPREVIEW",
    "EVENT_FILLPOPUP",
    "EVENT_TIMER",
    "EVENT_SCIFIND",
    "EVENT_SCIFINDREPLACE",
    "EVENT_SCINOTFOUND",
    "EVENT_SCIESC",
    "EVENT_CLOSEPAGE",
    "EVENT_CLICKBUTTON",
    "EVENT_TREEWHEN",
    "EVENT_TREEVALID",
    "EVENT_BARCODE",
    "EVENT_SELECTED",
};

// The named integer arguments of the events one operation serves; a name
// starting with '?' is a logical argument (true only for 1).
struct IntArgs {
    std::initializer_list<int> events;
    const char* names[4];
};

// An event missing from the table for its argument count is not fired at all, so a new event needs
// an entry here before FireEventArg1 can serve it.
const IntArgs kArg1[] = {
    {{0}, {"?activate"}}, {{8, 9, 20, 21, 54, 69}, {"item"}}, {{10}, {"columnid"}},
    {{70}, {"timerid"}},  {{74}, {"nctrlshiftalt"}},          {{75}, {"pageid"}},
    {{76}, {"button"}},
};

// One event may stand in several tables: 43 has columnid and subrow here, and headerrow as well
// when it is fired with three values.
const IntArgs kArgs2[] = {
    {{1}, {"pageid", "?activate"}},
    {{11}, {"columnid", "width"}},
    {{26}, {"keycode", "nctrlshiftalt"}},
    {{33, 37}, {"x", "y"}},
    {{38, 39}, {"item", "?bykeyboard"}},
    {{40}, {"cx", "cy"}},
    {{43, 51, 52, 53}, {"columnid", "subrow"}},
    {{47, 48}, {"sbcode", "pos"}},
    {{50}, {"columnid", "hide"}},
    {{54}, {"mark", "row"}},
    {{55}, {"row", "state"}},
    {{77}, {"id", "column"}},
    {{80}, {"selected", "row"}},
};

const IntArgs kArgs3[] = {
    {{3, 5, 69}, {"columnid", "row", "subrow"}},
    {{12}, {"ncode", "commandid", "hwnd"}},
    {{13, 30, 31, 32, 33, 34, 35, 42}, {"nctrlshiftalt", "x", "y"}},
    {{43, 51, 52, 53}, {"columnid", "subrow", "headerrow"}},
};

const IntArgs kArgs4[] = {
    {{36}, {"ndirection", "nctrlshiftalt", "x", "y"}},
    {{59, 60, 61, 62, 63, 64, 65, 66, 67, 68}, {"pagescount", "currentpage", "firstline", "linesonpage"}},
};

template <size_t N>
const IntArgs* ArgsOf(const IntArgs (&table)[N], int event)
{
    for (const IntArgs& entry : table)
        for (int e : entry.events)
            if (e == event)
                return &entry;
    return nullptr;
}

// Names and values pair by position, and a null name ends the pairing. For event 38 the values 7
// and 1 become item = 7 and bykeyboard = true. At most four values may be passed, the size of
// names.
void AddIntArgs(EventArgs& args, const IntArgs& spec, std::initializer_list<int32_t> values)
{
    int i = 0;
    for (int32_t value : values) {
        const char* name = spec.names[i++];
        if (!name)
            break;
        if (name[0] == '?')
            args.AddBool(name + 1, value);
        else
            args.AddInt(name, value);
    }
}

// The liveness test stands before the first read of the receiver's members, and the range test
// keeps kEventNames[event] within the table.
bool Runnable(CGWnd* receiver, int event, IDispatch* sender)
{
    return receiver && IsLiveObject(receiver) && sender && receiver->m_evaluator && event >= 0 &&
           event < kFormEventCount;
}

// Steps shared by every firing: the context entries and the event's own
// arguments, the script of the sender's name run by the receiver, the
// result read as a veto. The script's result is kept in a value of the
// firing until the receiver is known to be alive.
template <typename Fill>
bool Fire(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, Fill fill,
          const ScriptArguments* extra = nullptr, bool copyUnload = false)
{
    if (!Runnable(receiver, event, sender))
        return true;
    // Cleared before the script runs, so the result of an earlier firing is not mistaken for this
    // one's.
    receiver->m_eventResult.Clear();
    EventArgs args;
    args.AddThisAndThisForm(receiver->GetWindowObject(), sender);
    if (!fill(args))
        return false;
    CEvalValue result;
    CScriptDepo* scripts = receiver->m_metadata ? receiver->m_metadata->GetScriptDepo() : nullptr;
    if (scripts) {
        // The list points into args, so args must stay unchanged until RunScript returns.
        const ScriptArguments named = args.AsScriptArguments();
        scripts->RunScript(senderName, kEventNames[event], receiver->m_evaluator, &named, &result, extra);
    }
    if (IsLiveObject(receiver)) {
        receiver->m_eventResult = result;
        // Only FireEvent and FireEventWithParams ask for this copy. The next firing overwrites
        // m_eventResult, while the unload answer is kept apart.
        if (event == kEventUnload && copyUnload)
            receiver->m_unloadResult = result;
    }
    // Only a logical value that is not true vetoes: a numeric 0 or a text lets the operation go
    // on.
    return !result.IsLogical() || result.IsTrue();
}

const auto kNoArgs = [](EventArgs&) { return true; };

DragDataObjectMaker g_dragDataObjectMaker = nullptr;

// The drag-and-drop data object of a drag event, or null when it cannot
// be made.
IDispatch* MakeDragDataObject(void* sourceData)
{
    IDispatch* object = nullptr;
    // A maker set through SetDragDataObjectMaker takes precedence; otherwise the registered COM
    // class is created in-process.
    const HRESULT hr = g_dragDataObjectMaker ? g_dragDataObjectMaker(sourceData, &object)
                                             : CoCreateInstance(CLSID_DragDropDataObject, nullptr, CLSCTX_INPROC_SERVER,
                                                                IID_IDispatch, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object)
        return nullptr;
    return object;
}

bool FireDrag(CGWnd* receiver, const DragEventRecord& r)
{
    // Tested here as well as in Fire, so that no data object is made for a firing that would not
    // run.
    if (!Runnable(receiver, r.event, r.sender))
        return true;
    IDispatch* data = MakeDragDataObject(r.sourceData);
    // Without its data object the drag is refused, unlike a firing that is not runnable, which
    // counts as passed.
    if (!data)
        return false;
    const bool passed = Fire(receiver, r.event, r.sender, r.senderName, [&](EventArgs& args) {
        args.AddObject("dataObject", data);
        args.AddInt("x", r.x);
        args.AddInt("y", r.y);
        return true;
    });
    // Released only after Fire has returned, since the script uses the object through the
    // dataObject argument.
    data->Release();
    return passed;
}

}  // namespace

void SetDragDataObjectMaker(DragDataObjectMaker maker)
{
    g_dragDataObjectMaker = maker;
}

const char* FormEventName(int event)
{
    return event >= 0 && event < kFormEventCount ? kEventNames[event] : nullptr;
}

CEvalValue& EventArgs::Add(const char* name)
{
    m_entries.emplace_back();
    m_entries.back().name = name ? name : "";
    return m_entries.back().value;
}

void EventArgs::AddInt(const char* name, int32_t value)
{
    Add(name).SetInt(value);
}

void EventArgs::AddBool(const char* name, int32_t value)
{
    // The value is compared with 1, not with zero: -1, the COM form of true, becomes false.
    Add(name).SetLogical(value == 1 ? 1 : 0);
}

void EventArgs::AddString(const char* name, const char* text)
{
    Add(name).SetString(text ? text : "");
}

void EventArgs::AddObject(const char* name, IDispatch* object)
{
    SetEvalDispatch(&Add(name), object);
}

void EventArgs::AddVariant(const char* name, const VARIANT* value)
{
    CEvalValue& slot = Add(name);
    // A null value still leaves the named entry in the list, only without a value set.
    if (value)
        EvalValueFromVariant(&slot, value);
}

// The form and the sender are each entered under two names for the same object, so a script may
// use either.
void EventArgs::AddThisAndThisForm(IDispatch* receiverObject, IDispatch* senderObject)
{
    AddObject(kThisFormName, receiverObject);
    AddObject(kThisFormRuName, receiverObject);
    AddObject(kThisName, senderObject);
    AddObject(kThisRuName, senderObject);
}

// The list borrows the values: it stays valid only while this object lives and gets no further
// entries.
ScriptArguments EventArgs::AsScriptArguments() const
{
    ScriptArguments list;
    list.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        list.push_back(ScriptArgument{entry.name, &entry.value});
    return list;
}

bool FireEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName)
{
    return Fire(receiver, event, sender, senderName, kNoArgs, nullptr, true);
}

// For event 70 and a = 5 the script gets timerid = 5; for event 0 the same value gives activate =
// false, since only 1 is true.
bool FireEventArg1(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a)
{
    const IntArgs* spec = ArgsOf(kArg1, event);
    if (!spec)
        return true;
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        AddIntArgs(args, *spec, {a});
        return true;
    });
}

bool FireEventArgs2(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a, int32_t b)
{
    const IntArgs* spec = ArgsOf(kArgs2, event);
    if (!spec)
        return true;
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        AddIntArgs(args, *spec, {a, b});
        return true;
    });
}

bool FireEventArgs3(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a, int32_t b,
                    int32_t c)
{
    const IntArgs* spec = ArgsOf(kArgs3, event);
    if (!spec)
        return true;
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        AddIntArgs(args, *spec, {a, b, c});
        return true;
    });
}

bool FireEventArgs4(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a, int32_t b,
                    int32_t c, int32_t d)
{
    const IntArgs* spec = ArgsOf(kArgs4, event);
    if (!spec)
        return true;
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        AddIntArgs(args, *spec, {a, b, c, d});
        return true;
    });
}

bool FireMenuSelectedEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t id,
                           const char* param)
{
    if (event != kEventMenuSelected)
        return true;
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        args.AddInt("id", id);
        args.AddString("param", param);
        return true;
    });
}

bool FireTreeValidEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t id,
                        int32_t column, const char* value)
{
    // 78 is the place of EVENT_TREEVALID in kEventNames; another number passes without a script
    // being run.
    if (event != 78)
        return true;
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        args.AddInt("id", id);
        args.AddInt("column", column);
        args.AddString("value", value);
        return true;
    });
}

bool FireDragDropEvent(CGWnd* receiver, const DragEventRecord& record)
{
    if (record.event != kEventDragDrop && record.event != kEventDragOver && record.event != kEventDragScroll)
        return true;
    return FireDrag(receiver, record);
}

bool FireBeginDragEvent(CGWnd* receiver, const DragEventRecord& record)
{
    if (record.event != kEventBeginDrag)
        return true;
    return FireDrag(receiver, record);
}

// The event is not matched against a list here: these six arguments go with whichever event the
// caller gives, as long as its number is in range.
bool FireGridCellEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t columnId,
                       int32_t row, int32_t subRow, const char* fieldName, const VARIANT* value, int32_t requestor)
{
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        args.AddInt("columnid", columnId);
        args.AddInt("row", row);
        args.AddInt("subrow", subRow);
        args.AddString("fieldName", fieldName);
        args.AddVariant("value", value);
        args.AddInt("requestor", requestor);
        return true;
    });
}

bool FireTextEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, const char* text)
{
    return Fire(receiver, event, sender, senderName, [&](EventArgs& args) {
        // 73 is EVENT_SCINOTFOUND. For an event other than these two the script still runs, but
        // the text is not handed over.
        if (event == 73)
            args.AddString("fieldName", text);
        else if (event == kEventBarcode)
            args.AddString("barcode", text);
        return true;
    });
}

// The caller's params travel beside the context entries as a separate list and must stay valid
// until the call returns.
bool FireEventWithParams(CGWnd* receiver, int event, IDispatch* sender, const char* senderName,
                         const ScriptArguments* params)
{
    return Fire(receiver, event, sender, senderName, kNoArgs, params, true);
}

// Looks in the receiver's repository under the sender's name, as a firing does, and counts a
// script of blanks as none. A receiver or sender that could not fire gives false here, where the
// firing functions give true.
bool HasEventScript(CGWnd* receiver, int event, CGWnd* sender)
{
    if (!sender || !IsLiveObject(sender) || !Runnable(receiver, event, sender->GetWindowObject()))
        return false;
    CScriptDepo* scripts = receiver->m_metadata ? receiver->m_metadata->GetScriptDepo() : nullptr;
    const ScriptRecord* script =
        scripts ? scripts->FindOrLoadScript(sender->m_objectName.GetText(), kEventNames[event]) : nullptr;
    return script && !script->text.IsBlank();
}

bool FireWindowEvent(CGWnd* receiver, int event, CGWnd* sender)
{
    // Tested before the sender's object and name are read below; a sender already destroyed counts
    // as passed.
    if (!sender || !IsLiveObject(sender))
        return true;
    return FireEvent(receiver, event, sender->GetWindowObject(), sender->m_objectName.GetText());
}
