// The combo box of a form: CCComboBox taking its settings from the form
// description, with its ListBox element handed to the drop-down list, its
// pending source description filled into the list when the description
// ends, and the form events of the box (EVENT_DOWNCLICK before the list
// opens, EVENT_INTERACTIVECHANGE and EVENT_PROGRAMMATICCHANGE).
#pragma once

#include <memory>

#include "forms/controls/controlkeys.h"
#include "forms/controls/listsource.h"
#include "ui/controls/combobox/combobox.h"

class CDataSource;

class CFormComboBox : public CCComboBox, private IControlKeys {
    CG_DECLARE_DYNCREATE(CFormComboBox)

public:
    CFormComboBox();
    ~CFormComboBox() override;

    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;
    BOOL BeginDescription(int layer) override;
    BOOL EndDescription(int layer) override;
    void CreateDropList() override;
    // The drop-down list is the list box of forms (CFormListBox), which
    // reads the ListBox element and fills itself from its own keys.
    std::unique_ptr<CCListBox> NewDropList() override;

    // The list's fills (null data source: the box's own); on success the
    // box shows the list's current row.
    bool FillListFromSpr(const char* branch, const char* source, const char* context, int32_t contextType,
                         const char* emptyText, const char* emptyCode, const char* order, const char* condition,
                         const char* nameField, CDataSource* dataSource);
    bool FillSourceList(const char* branch, uint32_t sourceType, const char* source, const char* parameters,
                        CDataSource* dataSource);
    bool FillListFromQuery(const char* branch, const char* query, const char* codeField, const char* nameField,
                           const char* emptyText, const char* emptyCode, CDataSource* dataSource);
    // The last row whose bound column equals the value byte for byte is
    // chosen (none: no row); the box follows and EVENT_PROGRAMMATICCHANGE
    // fires.
    void SetValue(const char* value);

    bool m_border = true;
    bool m_inListElement = false;
    std::unique_ptr<ListSourceRecord> m_pending;

protected:
    void OnLButtonDown(UINT flags, int x, int y) override;
    LRESULT SendCommandToOwner(int code, HWND control = nullptr) override;

private:
    bool ApplyCommonKey(int32_t code, const DescriptionRecord& record) override;
    bool ApplyOwnKey(const ControlKeyCall& call) override;

    ControlReadState m_reading;
    int m_reportedSel = -1;  // the row the form last learned of
};
