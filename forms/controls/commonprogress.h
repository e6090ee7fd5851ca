// CCommonProgress: the progress bar of forms (control type PROGRESSBAR):
// a window that shows a value between 0 and a maximum as a row of blocks,
// drawn by itself. Its description sets the maximum (Base), the value, the
// block geometry (BarWidth, BarSpace) and a 3D border (Style); scripts set
// the maximum, the value or the percentage at run time.
#pragma once

#include <cstdint>

#include "forms/controls/controlkeys.h"
#include "ui/framework/wnd.h"

class CCommonProgress : public CGWnd {
    CG_DECLARE_DYNCREATE(CCommonProgress)

public:
    static constexpr int32_t kStyle3dBorder = 1;

    CCommonProgress();
    // The name is taken only when it is not blank; then the window's
    // description chain is applied.
    CCommonProgress(const char* objectId, const char* objectName, CMetaData* metadata);

    // A negative maximum becomes 0. The percent is value x 100 / maximum,
    // or the value itself under a maximum of 0, held to 0..100. Answers the
    // percent.
    int32_t SetMaximum(int32_t maximum, BOOL repaint);
    // The value is cut to the maximum (so under a maximum of 0 it is at
    // most 0).
    int32_t SetValue(int32_t value, BOOL repaint);
    // The percent held to 0..100; the value follows (percent x maximum /
    // 100).
    void SetPercent(int32_t percent, BOOL repaint);

    int32_t GetMaximum() const { return m_maximum; }
    int32_t GetValue() const { return m_value; }
    int32_t GetPercent() const { return m_percent; }
    // The last block painted (blocks 0..n, so one at 0 %).
    int32_t LastBlock() const;

    BOOL ApplyDescription(const char* text, int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;

    int32_t m_blockWidth = 10;
    int32_t m_blockSpace = 2;
    int32_t m_style = 0;

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    void StorePercent(int32_t percent, BOOL repaint);

    int32_t m_maximum = 0;
    int32_t m_value = 0;
    int32_t m_percent = 0;
    ControlReadState m_reading;
};
