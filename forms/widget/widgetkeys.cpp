// The description keys of the widget panel: the Cell, Font and Image
// elements open the contexts (0 panel, 1 panel image, 2 panel font, 3
// cell, 4 cell image, 5 cell font); the common keys apply by context, then
// the panel's own keys; an unknown key goes to the window-style reader.
#include <cstring>

#include "core/base/object.h"
#include "core/text/textutil.h"
#include "forms/descreader.h"
#include "forms/elements.h"
#include "forms/formresources.h"
#include "forms/formwnd.h"
#include "forms/metadata.h"
#include "forms/vocabulary.h"
#include "forms/widget/widgetctrl.h"
#include "platform/kernel/muldiv.h"

namespace {

// Reads the panel's description, element by element, into panel and cell settings. SetProperty
// offers each element to the member and menu readers first; what they leave either opens a context
// at its start or, at its end, sets a value and closes a context. m_context and m_describedCell
// decide whether a key such as a font or image setting reaches the panel or the cell being
// described. BeginDescription must run first, since without its state SetProperty ignores
// everything. EndDescription drops that state and fills the cells.
enum WidgetContext : int32_t {
    kPanel = 0,
    kPanelImage = 1,
    kPanelFont = 2,
    kCell = 3,
    kCellImage = 4,
    kCellFont = 5,
};

bool Is(const char* a, const char* b)
{
    return SameTextNoCase(a, b);
}

// What one description reading keeps while it runs.
struct WidgetParseState {
    // Reused for each common key: the parser fills in the value and returns a code, and Common
    // reads the field that belongs to that code.
    DescriptionRecord record;
    MemberState members;
    MenuState menu;
};

}  // namespace

// The key handlers, a friend of the panel.
struct WidgetKeys {
    static COLORREF Colour(CWidgetCtrl* w, const char* value)
    {
        CFormResources* resources = w->m_metadata ? w->m_metadata->GetResources() : nullptr;
        const int32_t locale = w->m_metadata ? w->m_metadata->GetLocale() : 0;
        return ParseColorExpression(value, resources, locale);
    }

    // code tells which field of r was just parsed. Other fields may still hold values from earlier
    // keys, so a case must read only its own.
    static void Common(CWidgetCtrl* w, int32_t code, const DescriptionRecord& r)
    {
        const int32_t ctx = w->m_context;
        const int32_t cell = w->m_describedCell;
        const bool panel = ctx == kPanel;
        const bool inCell = ctx == kCell;
        // Image keys count the same directly in the panel and in its Image element: both set the
        // defaults.
        const bool panelImage = ctx == kPanel || ctx == kPanelImage;
        // Font keys work directly in a cell as well as in its Font element, whereas the caption
        // font changes only inside the panel's Font element.
        const bool cellFont = ctx == kCell || ctx == kCellFont;
        switch (code) {
        case 1:
            if (panel) {
                w->m_createLeft = r.left;
                // m_createLeft serves a window still to be created; an existing one is moved at
                // once, keeping its stored top and its size.
                if (w->m_hWnd)
                    SetWindowPos(w->m_hWnd, nullptr, r.left, w->m_floating.top, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        case 3:
            if (panel)
                w->m_createTop = w->m_floating.top = r.top;
            break;
        // m_floating keeps the width in right and the height in bottom, not edges, just as
        // OnWindowPosChanged records them.
        case 2:
            if (panel)
                w->m_createWidth = w->m_floating.right = r.width;
            break;
        case 4:
            if (panel)
                w->m_createHeight = w->m_floating.bottom = r.height;
            break;
        case 7:
            if (panel)
                w->SetAlignment(r.alignment);
            else if (inCell)
                w->SetCellAlignment(cell, r.alignment);
            break;
        case 8:
            if (panel)
                w->m_colors.SetColor(2, static_cast<CGColorValue>(r.foreColor));
            else if (inCell)
                w->SetCellForeColor(cell, static_cast<int32_t>(r.foreColor));
            break;
        case 9:
            if (panel)
                w->m_colors.SetColor(1, static_cast<CGColorValue>(r.backColor));
            else if (inCell)
                w->SetCellBackColor(cell, static_cast<int32_t>(r.backColor));
            break;
        case 41:
            if (panel)
                w->m_colors.SetColor(4, static_cast<CGColorValue>(r.disabledForeColor));
            break;
        case 42:
            if (panel)
                w->m_colors.SetColor(3, static_cast<CGColorValue>(r.disabledBackColor));
            break;
        case 10:
            if (panelImage)
                w->m_transparentColorDefault = r.transparentColor;
            else
                w->SetCellTransparentColor(cell, r.transparentColor);
            break;
        case 11:
            if (panelImage)
                w->m_transparentDefault = r.transparent;
            else
                w->SetCellTransparent(cell, r.transparent);
            break;
        case 12:
            if (panel)
                w->SetTipText(r.toolTip.GetText());
            else if (inCell)
                w->SetCellToolTip(cell, r.toolTip.GetText());
            break;
        // The font codes share one branch: 13 name, 14 size, 15 bold, 16 italic, 39 underline, 40
        // strikeout and 17 character set.
        case 13:
        case 14:
        case 15:
        case 16:
        case 39:
        case 40:
        case 17:
            if (ctx == kPanelFont)
                CaptionFont(w, code, r);
            else if (cellFont)
                CellFont(w, cell, code, r);
            break;
        case 20:
            if (panelImage)
                w->m_imageSetDefault = r.imageSet;
            else
                w->SetCellImageSet(cell, r.imageSet);
            break;
        case 31:
            if (panel)
                w->m_initiallyVisible = r.visible ? TRUE : FALSE;
            else if (inCell)
                w->SetCellVisible(cell, r.visible);
            break;
        case 32:
            if (panel)
                w->m_enabled = r.enabled ? TRUE : FALSE;
            else if (inCell)
                w->SetCellEnabled(cell, r.enabled);
            break;
        case 33:
            if (panel)
                w->m_autoSize = r.autoSize;
            break;
        case 36:
            if (inCell)
                w->SetCellCommandID(cell, r.commandId);
            break;
        // Applies in every context, because the panel has one such setting and cells have none of
        // their own here.
        case 37: w->m_menuAtCursor = r.showMenuOnCursor ? TRUE : FALSE; break;
        default: break;  // parsed by the forms engine, not used by the panel
        }
    }

    // Starts from the current font and changes one attribute, so keys read earlier keep their
    // effect.
    static void CaptionFont(CWidgetCtrl* w, int32_t code, const DescriptionRecord& r)
    {
        LOGFONTA font = w->m_captionFont.m_logFont;
        ApplyFontKey(&font, code, r);
        w->m_captionFont.SetLogFont(&font);
    }

    static void CellFont(CWidgetCtrl* w, int32_t cell, int32_t code, const DescriptionRecord& r)
    {
        switch (code) {
        case 13: w->SetCellFontName(cell, r.fontName.GetText()); break;
        case 14: w->SetCellFontSize(cell, r.fontSize); break;
        case 15: w->SetCellFontBold(cell, r.fontBold != 0); break;
        case 16: w->SetCellFontItalic(cell, r.fontItalic != 0); break;
        case 39: w->SetCellFontUnderline(cell, r.fontUnderline != 0); break;
        case 40: w->SetCellFontStrikeout(cell, r.fontStrikeout != 0); break;
        // Common passes only the seven font codes, so what remains here is 17, the character set.
        // ApplyFontKey relies on the same.
        default: w->SetCellFontCharSet(cell, r.fontCharSet); break;
        }
    }

    static void ApplyFontKey(LOGFONTA* font, int32_t code, const DescriptionRecord& r)
    {
        switch (code) {
        case 13:
            // A blank name keeps the face already set.
            if (!r.fontName.IsBlank()) {
                // Leaves room for the terminator: the face name field holds LF_FACESIZE
                // characters, so a longer name is cut to 31.
                const size_t n = std::min<size_t>(std::strlen(r.fontName.GetText()), LF_FACESIZE - 1);
                std::memcpy(font->lfFaceName, r.fontName.GetText(), n);
                font->lfFaceName[n] = '\0';
            }
            break;
        // Converts points at a fixed 120 units per inch, not the screen's own value: size 12 gives
        // -20, and size 10 gives -17 after rounding. A negative height asks for character height
        // without the internal leading.
        case 14: font->lfHeight = -MulDiv(r.fontSize, 120, 72); break;
        case 15: font->lfWeight = r.fontBold ? 700 : 400; break;
        case 16: font->lfItalic = r.fontItalic ? 1 : 0; break;
        case 39: font->lfUnderline = r.fontUnderline ? 1 : 0; break;
        case 40: font->lfStrikeOut = r.fontStrikeout ? 1 : 0; break;
        default: font->lfCharSet = static_cast<BYTE>(r.fontCharSet); break;
        }
    }

    // The panel's own keys; false for a key that is not one of them.
    static bool Own(CWidgetCtrl* w, const char* key, const char* value)
    {
        const int32_t ctx = w->m_context;
        const int32_t cell = w->m_describedCell;
        const bool panel = ctx == kPanel;
        // Both readings are made before the key is known; each branch uses the one that fits, or
        // the raw text.
        const int32_t n = DescriptionInt(value);
        const bool b = DescriptionBool(value);
        if (Is(key, "ImageNumber")) {
            if (panel || ctx == kPanelImage)
                w->m_imageDefault = n;
            else
                w->SetCellImage(cell, n);
            return true;
        }
        // Outside a cell the key is still reported as known, so it has no effect and doesn't reach
        // the window-style reader. The other cell keys below work the same way.
        if (Is(key, "Expression")) {
            if (ctx == kCell)
                w->SetCellExpression(cell, ResourceText(value, w->m_metadata, w->m_resourceTexts != FALSE).GetText());
            return true;
        }
        if (Is(key, "Command")) {
            if (ctx == kCell)
                w->SetCellCommand(cell, value);
            return true;
        }
        // Inside a cell, Interval means the cell's own interval. This test must stay above the
        // list of panel keys, which also holds Interval and would swallow it.
        if (Is(key, "CellInterval") || (Is(key, "Interval") && ctx == kCell)) {
            if (ctx == kCell)
                w->SetCellInterval(cell, n);
            return true;
        }
        if (Is(key, "Type") || Is(key, "CellType")) {
            if (ctx == kCell)
                w->SetCellKind(cell, WidgetCellKindFromText(value));
            return true;
        }
        if (!panel) {
            // The remaining keys are the panel's: inside a cell they are
            // known and ignored.
            static const char* const kPanelOnly[] = {"Caption",       "CaptionHeight", "CaptionStyle", "Expanded",
                                                     "Docked",        "Interval",      "Dockable",     "Closeable",
                                                     "InfoWindow",    "ShadowColor",   "SelBkColor",   "CellBackColor",
                                                     "CellForeColor", "BorderCX",      "BorderCY"};
            // Returning true here keeps a panel key inside a cell from being taken for a window
            // style; only keys missing from the list go on to that reader.
            for (const char* k : kPanelOnly)
                if (Is(key, k))
                    return true;
            return false;
        }
        if (Is(key, "Caption")) {
            w->m_captionText = ResourceText(value, w->m_metadata, w->m_resourceTexts != FALSE);
        } else if (Is(key, "CaptionHeight")) {
            w->SetCaptionHeight(n);
        } else if (Is(key, "CaptionStyle")) {
            w->SetCaptionStyle(n);
        } else if (Is(key, "Expanded")) {
            // Uses the same methods as a click on the caption button, so the description and the
            // user reach the expanded state in the same way.
            if (b)
                w->Expand();
            else
                w->Collapse();
        } else if (Is(key, "Docked")) {
            if (b)
                w->Dock();
            else
                w->Undock();
        } else if (Is(key, "Interval")) {
            // Only stored: OnCreate starts the timer from it and OnTimer reads it again at each
            // restart.
            w->m_interval = n;
        } else if (Is(key, "Dockable")) {
            w->SetDockable(b);
        } else if (Is(key, "Closeable")) {
            w->SetCloseable(b);
        } else if (Is(key, "InfoWindow")) {
            w->m_infoWindow = b;
        } else if (Is(key, "ShadowColor")) {
            // PaintFrameTo reads the same role numbers: 5 fills an inactive caption band and 7 an
            // active one.
            w->m_colors.SetColor(5, static_cast<CGColorValue>(Colour(w, value)));
        } else if (Is(key, "SelBkColor")) {
            w->m_colors.SetColor(7, static_cast<CGColorValue>(Colour(w, value)));
        } else if (Is(key, "CellBackColor")) {
            w->m_cellBackColor = static_cast<int32_t>(Colour(w, value));
        } else if (Is(key, "CellForeColor")) {
            w->m_cellForeColor = static_cast<int32_t>(Colour(w, value));
        } else if (Is(key, "BorderCX")) {
            w->SetBorderCX(n);
        } else if (Is(key, "BorderCY")) {
            w->SetBorderCY(n);
        } else {
            // Tells SetProperty to try the key as a window style.
            return false;
        }
        return true;
    }

    static void Open(CWidgetCtrl* w, const char* key)
    {
        // Cells don't nest: a Cell element opens only at panel level. A negative index from
        // AddCell leaves the context and the described cell as they were.
        if (Is(key, "Cell") && w->m_context == kPanel) {
            const int32_t index = w->AddCell();
            if (index >= 0) {
                w->m_describedCell = index;
                w->m_context = kCell;
            }
        } else if (Is(key, "Font")) {
            // The same element name opens a different context depending on where it stands; in a
            // context that is neither panel nor cell it changes nothing.
            if (w->m_context == kPanel)
                w->m_context = kPanelFont;
            else if (w->m_context == kCell)
                w->m_context = kCellFont;
        } else if (Is(key, "Image")) {
            if (w->m_context == kPanel)
                w->m_context = kPanelImage;
            else if (w->m_context == kCell)
                w->m_context = kCellImage;
        }
    }

    // Closes a context; false when the end closed none.
    static bool Close(CWidgetCtrl* w, const char* key)
    {
        const int32_t ctx = w->m_context;
        // Both the name and the open context must match. Ending Image or Font inside a cell
        // returns to that cell and keeps m_describedCell, so later keys still reach it.
        if (Is(key, "Image") && ctx == kCellImage) {
            w->m_context = kCell;
        } else if (Is(key, "Font") && ctx == kCellFont) {
            w->m_context = kCell;
        } else if ((Is(key, "Image") && ctx == kPanelImage) || (Is(key, "Font") && ctx == kPanelFont)) {
            w->m_context = kPanel;
        } else if (Is(key, "Cell") && ctx == kCell) {
            w->m_context = kPanel;
            // No cell is being described until the next Cell element opens.
            w->m_describedCell = -1;
        } else {
            return false;
        }
        return true;
    }
};

void CWidgetCtrl::SetProperty(DescriptionRecord*, const char*, int kind, const char* key, const char* value, int end,
                              CTagTextParser*)
{
    auto* s = static_cast<WidgetParseState*>(m_parse);
    // m_parse is set only between BeginDescription and the end of the reading; outside that span
    // elements are ignored.
    if (!s || kind != kDescriptionElement || !key)
        return;
    const MemberTarget target = ControlMemberTarget(*this);
    // The member and menu readers come first, so an element they claim neither opens a context nor
    // counts as a panel key.
    if (ParseMemberElement(key, value, end, &s->members, target))
        return;
    if (ParseMenuElement(key, value, end, &s->menu, this, m_metadata, m_resourceTexts != FALSE))
        return;
    // At the start of an element only its name matters; its value is handled when the end arrives.
    if (!end) {
        WidgetKeys::Open(this, key);
        return;
    }
    // For BorderCX with the value 2, the common parser is tried first, then Own calls
    // SetBorderCX(2). Only a key that both refuse goes to the window-style reader.
    if (!IsBlankText(key) && !IsBlankText(value)) {
        int32_t code = 0;
        s->record.metadata = m_metadata;
        if (ParseCommonControlProperty(key, value, &s->record, &code, m_resourceTexts != FALSE))
            WidgetKeys::Common(this, code, s->record);
        else if (!WidgetKeys::Own(this, key, value))
            ParseWindowStyleProperty(key, value, this);
    }
    // Close runs for elements with a value too. The style reader is called here only when no
    // context was closed and the key or value is blank, so a key handled above isn't sent to it a
    // second time.
    if (!WidgetKeys::Close(this, key) && (IsBlankText(key) || IsBlankText(value)))
        ParseWindowStyleProperty(key, value, this);
}

void CWidgetCtrl::FreeParseState()
{
    // The cast gives delete the real type, so the destructors of the record and the two states
    // run. Clearing the pointer makes a repeated call harmless.
    delete static_cast<WidgetParseState*>(m_parse);
    m_parse = nullptr;
}

BOOL CWidgetCtrl::BeginDescription(int)
{
    // Drops what an unfinished earlier reading may have left, so each reading starts at panel
    // level with no cell open.
    FreeParseState();
    m_parse = new WidgetParseState;
    m_context = kPanel;
    m_describedCell = -1;
    return TRUE;
}

BOOL CWidgetCtrl::EndDescription(int)
{
    FreeParseState();
    m_context = kPanel;
    m_describedCell = -1;
    // The cells are filled only now, when all their expressions and commands have been read.
    FillFromSource();
    return TRUE;
}

// After a complete reading EndDescription has already freed the state, and the second call finds a
// null pointer. The result comes from the reader and isn't affected by the cleanup.
BOOL CWidgetCtrl::ApplyDescription(const char* text, int layer)
{
    const BOOL read = ApplyWindowDescription(this, text, layer, nullptr);
    FreeParseState();  // a malformed text skips EndDescription
    return read;
}

bool CWidgetCtrl::FillFromSource()
{
    // The refresh comes first so that the size is adjusted to the new cell contents, not the old
    // ones.
    RefreshAllCells();
    return AdjustSize(false);
}
