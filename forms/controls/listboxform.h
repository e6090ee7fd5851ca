// The list box of forms: CCListBox reading its keys from the form
// description, filling itself from its own Source and SourceType (or those
// of the description's pending source record) when the description ends,
// and firing its selection and drag events to the form.
#pragma once

#include <cstdint>
#include <memory>

#include "forms/controls/controlkeys.h"
#include "forms/controls/listsource.h"
#include "ui/controls/listbox/listbox.h"

class CFormListBox : public CCListBox {
public:
    CFormListBox();
    ~CFormListBox() override;

    BOOL ApplyDescription(const char* text, int layer) override;
    // A fresh pending source description (any previous one freed).
    BOOL BeginDescription(int layer) override;
    // Fills as the pending description says (128, 4, 1, 2, each
    // appending), lays out the columns, takes its bound column when it is
    // one of the list's, selects the last row whose bound column equals its
    // value, and frees it. False without one.
    BOOL EndDescription(int layer) override;
    // Nothing while no description is pending.
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

    // The search, then EVENT_PROGRAMMATICCHANGE when a row was selected.
    int SearchItemPrefix(const char* text, int column) override;

    const ListSourceRecord* GetPending() const { return m_pending.get(); }

    // ---- what the description sets besides the list's own settings ----
    CString m_sourceText;
    CString m_sourceResult;
    CString m_markExpression;
    CString m_imageExpression;
    uint32_t m_sourceType = 0;
    bool m_hideSelection = true;
    bool m_integralHeight = true;
    bool m_autoSize = false;
    int32_t m_animateInterval = 0;
    int32_t m_markActiveImage = 90;
    int32_t m_markInactiveImage = 92;
    int32_t m_markBlankImage = 91;
    bool m_allowDragAndDrop = false;

    // Pixels from the top and the bottom edge within which a drag scrolls.
    static constexpr int kDragScrollZone = 3;
    // During a drag: within 3 pixels of the top or the bottom the form
    // hears EVENT_DRAGSCROLL; unless its script says false, one line is
    // scrolled (down near the bottom, up near the top) when the vertical
    // bar shows, answering DROPEFFECT_SCROLL. Elsewhere 0.
    DWORD OnDragScroll(DWORD keys, POINT pt) override;

protected:
    // A selection the user changed: EVENT_INTERACTIVECHANGE to the form in
    // place of the owner's notices (without a form, the owner hears them).
    bool Notify(int code) override;
    DWORD OnDragOver(void* data, DWORD keys, POINT pt) override;
    void OnDragLeave() override;
    BOOL OnDrop(void* data, DWORD effect, POINT pt) override;

private:
    void ApplyCommonKey(int32_t code, const DescriptionRecord& record);
    bool ApplyOwnKey(const ControlKeyCall& call);

    ControlReadState m_reading;
    std::unique_ptr<ListSourceRecord> m_pending;
    void* m_dragData = nullptr;  // the data object of the drag in progress
    int m_lastNotice = 0;
};
