// The page control of forms: CTabCtrl reading its keys and its Page
// elements (one page each) from the form description, and firing its page
// events to the form.
#pragma once

#include <cstdint>
#include <memory>

#include "forms/controls/controlkeys.h"
#include "ui/controls/tabctrl/tabctrl.h"

// The pending page description: from BeginDescription to EndDescription of
// one description text.
struct TabPageRecord {
    int32_t inPage = 0;  // 1 between the start and the end of a Page element
    int32_t pageId = 0;
    CString closeToolTip;
    int32_t imageNumber = -1;
    int32_t closable = -1;  // -1: not given
    int32_t pageCounter = 0;
    int32_t activePageId = -1;
    int32_t closeImage = -1;
    int32_t closeActiveImage = -1;
    bool enabledGiven = false;  // the open page gave Enabled
};

class CFormTabCtrl : public CTabCtrl {
public:
    CFormTabCtrl();
    ~CFormTabCtrl() override;

    BOOL ApplyDescription(const char* text, int layer) override;
    // A fresh pending page description (any previous one freed).
    BOOL BeginDescription(int layer) override;
    // Selects the active page id when such a page exists, takes the close
    // images given, shares the width among justified tabs and frees the
    // pending description; false without one.
    BOOL EndDescription(int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

    const TabPageRecord* GetPending() const { return m_pending.get(); }

    int32_t m_closeImageSet = -1;
    int32_t m_closeImage = -1;
    int32_t m_closeActiveImage = -1;
    int32_t m_downArrowImageSet = -1;
    bool m_allowDragAndDrop = false;
    int32_t m_tabHeight = 0;  // kept for scripts; the strip measures its own height

    // ---- the page events (EVENT_ACTIVATEPAGE, EVENT_CLICKBUTTON,
    // EVENT_CLOSEPAGE); a script's false stops the action ----
    bool OnTabChanging(int tabId, bool byUser) override;
    void OnButtonClick(int button) override;
    void CloseTab(int tabId) override;

private:
    // The end of a Page element: the page is added; false when its id is
    // present already (the reading ends with an error).
    bool AddPendingPage(const DescriptionRecord& record, CTagTextParser* reader);
    void ApplyCommonKey(int32_t code, const DescriptionRecord& record);
    bool ApplyOwnKey(const ControlKeyCall& call);

    ControlReadState m_reading;
    std::unique_ptr<TabPageRecord> m_pending;
};
