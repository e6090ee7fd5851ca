// CFormSeparator: the movable bar (5 pixels) that divides a form's client
// area into layout windows. It has no window of its own: the form draws it
// (separator.cpp). A vertical separator carries in its width the width of
// the pane to its left, a horizontal one in its height the height of the
// pane above it; StartAnchor and EndAnchor name the separators of the
// other direction between which it spans (-1 and 32767: the form's edges).
#pragma once

#include <cstdint>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/elements.h"
#include "platform/ole/oleauto.h"
#include "ui/framework/colorset.h"
#include "ui/framework/wnd.h"

class CForm;
class CMetaData;
class CTagTextParser;
class IObject;
struct DescriptionRecord;

class CFormSeparator : public CObject {
    CG_DECLARE_DYNAMIC(CFormSeparator)

public:
    static constexpr int32_t kThickness = 5;
    static constexpr int32_t kEdgeAnchor = 32767;

    // Applies the description chain of the object id.
    CFormSeparator(const char* objectId, const char* objectName, CMetaData* metadata);
    ~CFormSeparator() override;
    CFormSeparator(const CFormSeparator&) = delete;
    CFormSeparator& operator=(const CFormSeparator&) = delete;

    // A negative width or height keeps the stored one; with `report` and a
    // form the rectangle goes to the form's control entry of its name.
    void SetRect(int left, int top, int width, int height, BOOL report);
    // With a form, the form moves the separator and lays the separators
    // out again; without, SetRect without report.
    BOOL SetLeft(int value);
    BOOL SetTop(int value);
    BOOL SetWidth(int value);
    BOOL SetHeight(int value);
    // Vertical: left, top, left + thickness (0 when invisible), top +
    // height; horizontal the other way.
    BOOL GetRect(RECT* rect) const;
    BOOL HitTest(int x, int y) const;
    void ExcludeFromRegion(HRGN region) const;
    void Invalidate(BOOL updateNow);
    void Paint(HDC dc);
    // The automation object, no extra reference.
    IDispatch* GetObject() const { return m_object; }
    // Holds one reference (the previous one is released).
    void SetObject(IDispatch* object);
    // The description reader (keys Vertical, Horizontal, StartAnchor,
    // EndAnchor and the common keys).
    BOOL ApplyDescription(const char* text, int layer);
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader);

    CGShapeColors m_colors;
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_startAnchor = -1;
    int32_t m_endAnchor = kEdgeAnchor;
    int32_t m_sizeValue = 8;
    BOOL m_visible = TRUE;
    BOOL m_vertical = FALSE;
    CGWnd* m_host = nullptr;  // not owned
    CString m_objectId;
    CString m_objectName;
    CMetaData* m_metadata = nullptr;  // not owned
    CForm* m_form = nullptr;          // not owned
    IDispatch* m_object = nullptr;    // one reference held
    BOOL m_resourceTexts = TRUE;
    MemberState m_members;  // the Property, Array or Method being read
};
