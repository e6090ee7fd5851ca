// The template view's report texts editor: every text of the template
// gathered into one list of items, edited in "Редактирование шаблона
// отчета", and the changed texts written back to where they came from.
#include <memory>

#include "core/text/cstring.h"
#include "report/cell_flags.h"
#include "report/edit_template.h"
#include "report/link_text.h"
#include "report/template_model.h"
#include "report/templateview.h"
#include "ui/controls/cells/cell.h"

namespace {

// Appends an item; its index.
int32_t AddItem(std::vector<SearchItem>& items, int32_t kind, const char* caption, const CString* text, void* target,
                int32_t objectNumber, int32_t parent, int32_t picture = 0)
{
    // SetText has to keep characters of its own: the cell texts passed in come from a local string
    // that is gone before the list is used. The target is only an address, and the object behind
    // it must still exist when ApplyTextItems writes through it.
    SearchItem item;
    item.kind = kind;
    item.SetCaption(caption);
    item.SetText(text ? text->GetText() : nullptr);
    item.target = target;
    item.objectNumber = objectNumber;
    item.parent = parent;
    item.picture = picture;
    items.push_back(std::move(item));
    // An index is returned, not a pointer, because the vector may move its items as it grows.
    // Callers pass it as the parent of later items. Top-level items pass parent 0; that is also
    // the index of the first report text, which never gets children.
    return static_cast<int32_t>(items.size()) - 1;
}

// A folder has no text, no target and object number -1, and ApplyTextItems does nothing for its
// kinds, 4 and 21.
int32_t AddFolder(std::vector<SearchItem>& items, const char* caption, int32_t picture, int32_t parent = 0,
                  int32_t kind = 4)
{
    return AddItem(items, kind, caption, nullptr, nullptr, -1, parent, picture);
}

// A section's text slot, made empty when the section has none, so that an
// edited text has a place to go.
CString* SectionSlot(LVSection& section, int32_t slot)
{
    // Collecting the texts can therefore add empty slots to a section even if the editor is
    // cancelled later.
    if (!section.Text(slot))
        section.SetText(slot, "");
    return section.texts[slot];
}

}  // namespace

// With a section index, adds a node for the section, its nine texts below it and then a folder of
// its cells. With a negative index, adds only a folder of the cells that belong to no section,
// directly under parent.
void CBlankovarTemplateView::AddSectionTextItems(std::vector<SearchItem>& items, int32_t section, bool vertical,
                                                 int32_t parent)
{
    int32_t cellsParent = parent;
    if (section >= 0) {
        LVSection& s = (vertical ? Doc().m_vSections : Doc().m_hSections)[section];
        const CString* name = s.Text(SectionText::kName);
        // Bit 16 of the object number carries the direction: vertical section 3 gives 65536 + 3 =
        // 65539, horizontal section 3 gives 3.
        const int32_t node = AddItem(items, 5, name ? name->GetText() : "", nullptr, nullptr,
                                     (vertical ? 1 << 16 : 0) | section, parent, 5);
        const struct {
            int32_t kind;
            const char* caption;
            int32_t slot;
        } texts[] = {{6, "Условие входа в секцию", SectionText::kCondIn},
                     {8, "Текст входа в секцию", SectionText::kTextIn},
                     {10, "Текст до вывода ячеек", SectionText::kTextBefore},
                     {11, "Текст после вывода ячеек", SectionText::kTextAfter},
                     {7, "Условие выхода из секции", SectionText::kCondOut},
                     {9, "Текст выхода из секции", SectionText::kTextOut},
                     {12, "Условие вывода разрыва страницы", SectionText::kNewPageCond},
                     {kGroupingTextKind, "Выражение группировки", SectionText::kGroupBy},
                     {13, "Скрипт исполняемый разрывом страницы", -1}};
        for (const auto& t : texts) {
            // Slot -1 stands for the script kept in the page settings, outside the section's
            // slots. The same pointer serves as the text shown and as the place the edited text
            // goes back to.
            CString* target = t.slot >= 0 ? SectionSlot(s, t.slot) : &s.pageSettings.text;
            AddItem(items, t.kind, t.caption, target, target, -1, node);
        }
        cellsParent = node;
    }
    const int32_t folder = AddFolder(items, "Ячейки", 6, cellsParent);
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        const CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            const CCell& cell = page.m_cells[i];
            if (cell.IsEmpty() || !cell.GetContent())
                continue;
            // Anchor 1 is the vertical section and anchor 0 the horizontal one, negative for none.
            // The vertical one takes precedence, so a cell is not listed twice: with column 2 and
            // row 1 it appears under vertical section 2 only, because the horizontal case also
            // asks for column < 0.
            const int32_t column = cell.GetAnchor(1), row = cell.GetAnchor(0);
            const bool belongs = section < 0 ? column < 0 && row < 0
                                 : vertical  ? column == section
                                             : row == section && column < 0;
            if (!belongs)
                continue;
            const CString text = TemplateCellText(cell);
            // The interactive flag is tested first, so a cell with both flags gets 19. The three
            // kinds are written back in the same way.
            const int32_t kind = (cell.m_flags & CellFlag::kInteractive)    ? 19
                                 : (cell.m_flags & CellFlag::kNoEvaluation) ? 18
                                                                            : 14;
            // The cell is the item's target; its text is written back by
            // the object number.
            AddItem(items, kind, CR_EditTemplate::CellCaption(text), &text, const_cast<CCell*>(&cell), (p << 16) | i,
                    folder);
        }
    }
}

// Builds the list from the live template: most items point straight at the string they show, so
// those strings must not be moved or freed until ApplyTextItems has run. Cells and local functions
// are instead found again by their object number.
std::vector<SearchItem> CBlankovarTemplateView::CollectTextItems()
{
    ReportTemplate& t = TemplateDoc().m_template;
    std::vector<SearchItem> items;
    AddItem(items, 1, "Текст входа в отчет", &t.properties.text, &t.properties.text, -1, 0);
    AddItem(items, 2, "Текст выхода из отчета", &t.properties.textExit, &t.properties.textExit, -1, 0);
    AddItem(items, 3, "Текст интерактивных вычислений", &t.properties.interactiveText, &t.properties.interactiveText,
            -1, 0);
    // With sections of one direction only, a single folder is enough: the loop of the missing
    // direction adds nothing, and the other fills the same folder.
    const bool both = GetSectionCount(true) > 0 && GetSectionCount(false) > 0;
    int32_t folder = AddFolder(items, both ? "Вертикальные секции" : "Секции", 5);
    for (int32_t i = 0; i < GetSectionCount(true); ++i)
        AddSectionTextItems(items, i, true, folder);
    if (both)
        folder = AddFolder(items, "Горизонтальные секции", 5);
    for (int32_t i = 0; i < GetSectionCount(false); ++i)
        AddSectionTextItems(items, i, false, folder);
    // The direction has no effect when the section index is negative.
    AddSectionTextItems(items, -1, false, 0);

    folder = AddFolder(items, "Разрывы страниц", 7);
    LVPageBreakList& breaks = Doc().m_pageBreaks;
    for (int32_t i = 0; i < breaks.GetCount(); ++i) {
        LVPageBreak& b = *breaks.GetAt(i);
        const CString caption = CString("Разрыв страницы (") + IntToString(b.position) + ")";
        // The break's node holds no text itself; its condition and its text are two child items
        // with targets of their own.
        const int32_t node = AddItem(items, 17, caption, nullptr, nullptr, i, folder);
        AddItem(items, 22, "Условие вывода разрыва страницы", &b.condition, &b.condition, -1, node);
        AddItem(items, 23, "Текст разрыва страницы", &b.text, &b.text, -1, node);
    }
    folder = AddFolder(items, CR_EditTemplate::kParametersFolder, 9);
    // Only parameters whose values come from a query have a text to edit here.
    for (const auto& param : t.params)
        if (param && param->source.type == kSourceQuery)
            AddItem(items, 16, param->name, &param->source.code, &param->source.code, -1, folder);
    folder = AddFolder(items, "Вызываемые отчеты", 8);
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        const CLVPage& page = *GetPage(p);
        for (int32_t i = 0; i < page.m_count; ++i) {
            const CCellExtList* links = page.m_cells[i].IsEmpty() ? nullptr : page.m_cells[i].GetExtList();
            for (int32_t k = 0; links && k < links->GetCount(); ++k) {
                CCellExtItem* link = links->GetAt(k);
                if (!link)
                    continue;
                // A report link keeps its editable text in text[2], the other kinds in text[1];
                // text[0] is the caption in both cases.
                CString* text = link->kind == kLinkReport ? &link->text[2] : &link->text[1];
                AddItem(items, 15, link->text[0], text, text, -1, folder);
            }
        }
    }
    folder = AddFolder(items, "Локальные функции", 14, 0, 21);
    for (int32_t i = 0; i < t.localFunctions.GetCount(); ++i) {
        const CLocalUserFunction* f = t.localFunctions.GetAt(i);
        // There is no target because ApplyTextItems builds the functions anew; the number i is
        // used there to find the function's library.
        AddItem(items, 20, f->m_declaration, &f->m_body, nullptr, i, folder, 14);
    }
    return items;
}

// Writes the edited items back and tells whether one was changed or deleted. It needs the complete
// list: the local functions are cleared first, and only those present in items return.
bool CBlankovarTemplateView::ApplyTextItems(const std::vector<SearchItem>& items)
{
    ReportTemplate& t = TemplateDoc().m_template;
    // The functions are added again in the list's order; each keeps the
    // library it had.
    std::vector<CString> libraries;
    // Copied before Clear, which removes the functions that hold these names. The positions match
    // the object numbers given by CollectTextItems.
    for (int32_t i = 0; i < t.localFunctions.GetCount(); ++i)
        libraries.push_back(t.localFunctions.GetAt(i)->m_library);
    t.localFunctions.Clear();
    bool changed = false;
    for (const SearchItem& item : items) {
        // For a local function, being passed over is the deletion itself, as the list has already
        // been emptied.
        if (item.deleted) {
            changed = true;
            continue;
        }
        // Unmodified functions must pass as well, or they would be lost after the Clear. They do
        // not count as a change, since the result looks at item.modified.
        if (!item.modified && item.kind != 20)
            continue;
        const CString text = item.text ? *item.text : CString();
        switch (item.kind) {
        case 4:
        case 5:
        case 17:
        case 21: break;
        case 14:
        case 18:
        case 19: {
            // Undoes the packing of page and cell index: 131077 gives page 2 (131077 >> 16) and
            // cell 5 (the low 16 bits). A number that names no valid cell is skipped.
            const CellId id = MakeCellId(item.objectNumber >> 16, item.objectNumber & 0xFFFF);
            if (IsValidCell(id))
                SetCellText(id, text, true);
            break;
        }
        case 16:
            // A parameter added in the editor: a text one whose values its
            // text queries, when it has a text.
            if (!item.target && item.caption && !item.caption->IsBlank()) {
                // The missing target marks the parameter as new; one with a blank name does not
                // get here and is ignored.
                auto param = std::make_unique<ReportParam>();
                param->name = *item.caption;
                if (!text.IsBlank()) {
                    param->source.type = kSourceQuery;
                    param->source.code = text;
                }
                t.params.push_back(std::move(param));
            } else if (item.target) {
                *static_cast<CString*>(item.target) = text;
            }
            break;
        case 20: {
            // A function whose number lies outside the old list, such as -1, gets an empty library
            // name.
            const bool known = item.objectNumber >= 0 && item.objectNumber < static_cast<int32_t>(libraries.size());
            t.localFunctions.Add(item.caption ? item.caption->GetText() : "", text,
                                 known ? libraries[size_t(item.objectNumber)].GetText() : "");
            break;
        }
        default:
            // Report, section, page-break and link texts all end here, each written through the
            // pointer stored when the list was collected.
            if (item.target)
                *static_cast<CString*>(item.target) = text;
            break;
        }
        changed = changed || item.modified;
    }
    return changed;
}

void CBlankovarTemplateView::OnEditReportTexts()
{
    std::vector<SearchItem> items;
    try {
        // Running out of memory while collecting ends the command quietly, before a dialog is
        // shown.
        items = CollectTextItems();
    } catch (const std::bad_alloc&) {
        return;
    }
    CR_EditTemplate dialog(this);
    if (!dialog.SetItems(items))
        return;
    // All parameters are named here, not only the query ones listed as items.
    for (const auto& param : TemplateDoc().m_template.params)
        if (param)
            dialog.m_parameterNames.push_back(param->name);
    dialog.m_rootCaption = TemplateDoc().m_templateName.IsEmpty() ? TemplateDoc().m_template.properties.name
                                                                  : TemplateDoc().m_templateName;
    // While this is set, EditSectionProperties and EditPageBreak hold back the texts that this
    // editor has in its list. It must be cleared however the dialog ends, so that happens before
    // the result is tested.
    m_textsEditorOpen = true;
    const INT_PTR result = RunDialog(dialog);
    m_textsEditorOpen = false;
    if (result != IDOK)
        return;
    // The undo step has to come before ApplyTextItems, which writes directly into the template.
    PushUndo();
    std::vector<SearchItem> edited;
    if (!dialog.SetItemsFrom(edited))
        return;
    if (ApplyTextItems(edited)) {
        SetModified(true);
        InvalidateClientRect(nullptr, false);
    }
}
