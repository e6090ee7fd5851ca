// Form events: the 81 event names (the names of their scripts), the
// argument list a firing builds, and the firing operations. An event has a
// sender, whose object name selects the script, and a receiver (the
// sender's owning form) whose evaluator, metadata and result value run it.
// Every firing answers false only when the script returned the logical
// false (a veto); a missing receiver, evaluator, sender or script, or an
// event number outside 0..80, runs nothing and answers true.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "forms/scriptdepo.h"
#include "platform/ole/oleauto.h"
#include "ui/framework/formslink.h"

class CGWnd;

// The script name of an event; null outside 0..80.
const char* FormEventName(int event);

// The named values a firing hands to the script, in order.
class EventArgs {
public:
    EventArgs() { m_entries.reserve(10); }
    void AddInt(const char* name, int32_t value);
    // True only for 1.
    void AddBool(const char* name, int32_t value);
    void AddString(const char* name, const char* text);
    // The value holds its own reference on the object (null: an empty one).
    void AddObject(const char* name, IDispatch* object);
    void AddVariant(const char* name, const VARIANT* value);
    // THISFORM and ЭТАФОРМА = the receiver's object, THIS and ЭТОТОБЪЕКТ =
    // the sender's.
    void AddThisAndThisForm(IDispatch* receiverObject, IDispatch* senderObject);

    int Count() const { return static_cast<int>(m_entries.size()); }
    const CString& NameAt(int i) const { return m_entries[static_cast<size_t>(i)].name; }
    const CEvalValue& ValueAt(int i) const { return m_entries[static_cast<size_t>(i)].value; }
    // The list as the script runner takes it (pointing into this list).
    ScriptArguments AsScriptArguments() const;

private:
    struct Entry {
        CString name;
        CEvalValue value;
    };
    CEvalValue& Add(const char* name);

    std::vector<Entry> m_entries;
};

// The drag-and-drop record of FireDragDropEvent and FireBeginDragEvent.
struct DragEventRecord {
    int event = 0;
    IDispatch* sender = nullptr;
    const char* senderName = nullptr;
    void* sourceData = nullptr;  // the dropped data object, or the drag's data source
    int x = 0;
    int y = 0;
};

// The class of the drag-and-drop data object a drag event hands to its
// script.
extern const CLSID CLSID_DragDropDataObject;

// Makes that data object over the drag's data (the dropped data object or
// the drag's data source): S_OK with one reference in *object, or a
// failure, which vetoes the event. The automation model installs it;
// without one, the class is asked for through CoCreateInstance.
using DragDataObjectMaker = HRESULT (*)(void* sourceData, IDispatch** object);
void SetDragDataObjectMaker(DragDataObjectMaker maker);

bool FireEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName);
bool FireEventArg1(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a);
bool FireEventArgs2(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a, int32_t b);
bool FireEventArgs3(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a, int32_t b,
                    int32_t c);
bool FireEventArgs4(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t a, int32_t b,
                    int32_t c, int32_t d);
bool FireMenuSelectedEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t id,
                           const char* param);
bool FireTreeValidEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t id,
                        int32_t column, const char* value);
bool FireDragDropEvent(CGWnd* receiver, const DragEventRecord& record);
bool FireBeginDragEvent(CGWnd* receiver, const DragEventRecord& record);
bool FireGridCellEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, int32_t columnId,
                       int32_t row, int32_t subRow, const char* fieldName, const VARIANT* value, int32_t requestor);
bool FireTextEvent(CGWnd* receiver, int event, IDispatch* sender, const char* senderName, const char* text);
bool FireEventWithParams(CGWnd* receiver, int event, IDispatch* sender, const char* senderName,
                         const ScriptArguments* params);

// The same with the sender's window (its automation object and name).
bool FireWindowEvent(CGWnd* receiver, int event, CGWnd* sender);
// Whether firing the event from the sender would run a script: the
// receiver can run scripts and the sender's name has a script for the
// event that is not blank.
bool HasEventScript(CGWnd* receiver, int event, CGWnd* sender);
