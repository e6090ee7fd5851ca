// The two element handlers every control shares while its description is
// read: object members (Property, Array, Method) and menus (Menu,
// MenuItem). The end flag is 0 for an element start and 1 for an element
// end, whose text is the value. Also the script methods a description
// stores for an object without an automation object (SetObjectScript).
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "platform/ole/oleauto.h"

class CEvaluate;
class CGWnd;
class CMetaData;

// What an automation object offers the description reader: the members a
// description adds to it. The object answers QueryInterface for
// IID_IFormMembers; an object that does not cannot take them.
struct IFormMembers : IUnknown {
    virtual HRESULT AddDynamicProperty(const char* name, const CEvalValue& value) = 0;
    virtual HRESULT AddArrayProperty(const char* name, int32_t count) = 0;
    virtual HRESULT AddScriptMethod(const char* name, const char* script, const char* parameters) = 0;

protected:
    ~IFormMembers() = default;
};
extern const IID IID_IFormMembers;

// The reader's pending member.
struct MemberState {
    bool inProperty = false;
    bool inMethod = false;
    CString propertyName;
    CString value;
    int32_t count = 0;
    CString methodName;
    CString parameters;
    CString script;
};

// The reader's pending menu item.
enum MenuItemFlag : int32_t {
    kMenuDefault = 1,
    kMenuChecked = 2,
    kMenuGrayed = 4,
    kMenuDisabled = 8,
    kMenuSeparator = 16,
};
struct MenuState {
    bool inMenu = false;
    CString text;
    CString parameter;
    CString imageSetName;
    int32_t imageSet = -1;
    int32_t id = -1;
    int32_t parentId = 0;
    int32_t flags = 0;
    int32_t activeImage = -1;
    int32_t inactiveImage = -1;

    void ResetItem();
};

// Whom the members go to: the object (and its form's object for the
// script names), or without an object the form's script repository under
// the object name.
struct MemberTarget {
    IDispatch* object = nullptr;
    IDispatch* formObject = nullptr;
    const char* objectName = nullptr;
    CMetaData* metadata = nullptr;
    CEvaluate* evaluator = nullptr;
};

// A control's members go to its own object, with its owner form's object
// for the script names.
MemberTarget ControlMemberTarget(const CGWnd& control);

// True when the element was handled.
bool ParseMemberElement(const char* element, const char* value, int32_t end, MemberState* state,
                        const MemberTarget& target);
// Every element end inside a menu counts as handled. Without a window (its
// menu description) nothing is handled.
bool ParseMenuElement(const char* element, const char* value, int32_t end, MenuState* state, CGWnd* window,
                      CMetaData* metadata, bool resourceTexts);

// Replaces the object's own script of that name (text and parameters) or
// adds one under object name + "::" + script name. Parameter names are
// the words of the text; separators after the last word add one empty
// name. False without metadata, repository or names.
bool SetObjectScript(CMetaData* metadata, const char* objectName, const char* scriptName, const char* script,
                     const char* parameters);
// The parameter names of a script entry as SetObjectScript reads them.
std::vector<CString> ReadScriptParameters(const char* text);
