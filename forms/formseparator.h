// A form separator: a movable bar of five pixels that cuts a form's client
// area into layout windows (forms/formlayout.h). It has no window of its
// own: the form draws it into its client area and drags it with the mouse.
//
// A vertical separator keeps in its width the width of the pane to its left
// and in its height its own length; a horizontal one keeps in its height
// the height of the pane above it and in its width its own length. Its
// rectangle on the form (GetRect) is five pixels across (none when
// invisible).
#pragma once

#include <cstdint>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "forms/elements.h"
#include "platform/gdi/wingdi.h"
#include "ui/framework/colorset.h"

class CGWnd;
class CMetaData;
class CEvaluate;
class CFormSeparator;

// What a separator asks of the form that holds it: its control entry keeps
// the separator's rectangle, and a changed pane size lays the separators
// and layout windows out again.
class CFormSeparatorHost {
public:
    virtual void SeparatorRectChanged(CFormSeparator* separator, int left, int top, int width, int height) = 0;
    virtual void SeparatorPaneChanged(CFormSeparator* separator) = 0;

protected:
    ~CFormSeparatorHost() = default;
};

class CFormSeparator : public CObject {
    CG_DECLARE_DYNAMIC(CFormSeparator)

public:
    static constexpr int kThickness = 5;
    static constexpr int kEdgeStart = -1;
    static constexpr int kEdgeEnd = 32767;

    // Registers the object name in the metadata (under the object id) and
    // applies the object id's description chain, root-most first.
    CFormSeparator(const char* objectId, const char* objectName, CMetaData* metadata);
    // Tells the automation object its separator is gone and releases it;
    // without one the name leaves the metadata.
    ~CFormSeparator() override;
    CFormSeparator(const CFormSeparator&) = delete;
    CFormSeparator& operator=(const CFormSeparator&) = delete;

    // Applies one description text (XML); false on a syntax error (the keys
    // read before stay).
    bool ApplyDescription(const char* text);
    // One element of a description: members first, then the separator's
    // keys on element ends with a name and a value that are not blank.
    void SetProperty(const char* element, const char* value, int32_t end);

    // Negative width or height keep the stored one. With `report` and a
    // host, the host's entry learns the rectangle.
    void SetRect(int left, int top, int width, int height, bool report);
    // Store the value; with a host the host lays the separators out again.
    bool SetLeft(int value);
    bool SetTop(int value);
    bool SetWidth(int value);
    bool SetHeight(int value);
    // Left, top, left + thickness across, top + length.
    bool GetRect(RECT* rect) const;
    // Five pixels when visible, else none.
    int Thickness() const { return m_visible ? kThickness : 0; }
    // Its length along the form: the height of a vertical separator, the
    // width of a horizontal one.
    int Length() const { return m_vertical ? m_height : m_width; }
    // The pane before it: the width of a vertical separator, the height of
    // a horizontal one.
    int PaneSize() const { return m_vertical ? m_width : m_height; }
    bool HitTest(int x, int y) const;
    // Takes the rectangle out of the region when visible.
    void ExcludeFromRegion(HRGN region) const;
    // Invalidates its rectangle in the host window; with `updateNow` the
    // window is updated at once unless its painting is suspended.
    void Invalidate(bool updateNow) const;
    // Draws it (when visible) through an off-screen bitmap.
    void Paint(HDC dc) const;

    // The automation object (no reference for the caller).
    IDispatch* GetObject() const { return m_object; }
    // Holds one reference (the previous one is released).
    void SetObject(IDispatch* object);
    void SetEvaluator(CEvaluate* evaluator) { m_evaluator = evaluator; }

    CGShapeColors m_colors;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    int m_startAnchor = kEdgeStart;
    int m_endAnchor = kEdgeEnd;
    int m_sizeValue = 8;
    bool m_visible = true;
    bool m_vertical = false;
    CGWnd* m_hostWindow = nullptr;  // where it is drawn; not owned
    CString m_objectId;
    CString m_objectName;
    CMetaData* m_metadata = nullptr;       // not owned
    CFormSeparatorHost* m_form = nullptr;  // not owned
    bool m_resourceTexts = true;

private:
    void ApplyDescriptionChain();
    void ApplyKey(const char* key, const char* value);
    void ReportRect();

    IDispatch* m_object = nullptr;  // one reference held
    CEvaluate* m_evaluator = nullptr;
    MemberState m_members;
};

// The grip mark's shading, one value a pixel, rows from the bottom up.
extern const int32_t kSeparatorGripShade[25];
