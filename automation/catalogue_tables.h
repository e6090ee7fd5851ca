// The member catalogue's tables (catalogue_controls.cpp, catalogue_grid.cpp,
// catalogue_objects.cpp) and the identifiers of the interfaces it names.
#pragma once

#include "automation/catalogue.h"

namespace catalogue {

// ListCatalogue compares each record with this identifier and adds the matches to every listing.
// Changing it here alone would make the base members vanish from all other interfaces. Like the
// identifiers below, it is inline constexpr, so any number of source files can include the header
// and still share one object.
inline constexpr IID kIIDIObject = {0x1E4D476B, 0x542E, 0x41D4, {0xAE, 0x2D, 0x1C, 0x17, 0xFF, 0xB9, 0x26, 0x8D}};
// Records are matched by exact identifier, and no inheritance is followed. The window tables
// therefore appear again under each window-like interface's own identifier, and asking for this
// one lists just the base and window members, 132 in all.
inline constexpr IID kIIDIWindow = {0xB7E6C2CF, 0x8202, 0x4611, {0x82, 0xBF, 0x8C, 0x30, 0x28, 0x68, 0x12, 0x13}};
// A form's listing is made of 10 base, 122 window and 27 own members, 159 together.
inline constexpr IID kIIDIForm = {0xD6F35C2A, 0xE442, 0x4D2A, {0xA7, 0x72, 0xD8, 0xF0, 0x5D, 0x4A, 0x01, 0xAA}};
inline constexpr IID kIIDIGridCtrl = {0xF92D5CF8, 0xDDB6, 0x4DEE, {0xA5, 0x24, 0x48, 0x8E, 0xDD, 0x9C, 0xEF, 0x4B}};
inline constexpr IID kIIDIGridColumn = {0x95A8CD53, 0x9C7D, 0x4240, {0x81, 0x4C, 0x29, 0x4C, 0x5D, 0x3B, 0xDE, 0x74}};
inline constexpr IID kIIDIGridCellImageInfo = {
    0xAAEFAC70, 0x925B, 0x4FE3, {0x9F, 0xCF, 0x69, 0x10, 0x0B, 0xAF, 0xA0, 0x48}};
inline constexpr IID kIIDIGridCellDynamicInfo = {
    0x108F6074, 0xB6DE, 0x4EE9, {0x9E, 0xC6, 0x10, 0x89, 0x57, 0xF7, 0xE8, 0x5C}};
// The one interface here with a property table but no methods table, so a listing of methods alone
// returns just the 4 of the base object.
inline constexpr IID kIIDIGridCellID = {0xE7910A70, 0x5FD1, 0x44D1, {0xB6, 0xDF, 0x17, 0x0E, 0xED, 0xC6, 0xF0, 0x5A}};
inline constexpr IID kIIDIGridCellStyle = {
    0x0E2E6A4E, 0xC991, 0x4383, {0xA4, 0x1E, 0x0E, 0x33, 0x32, 0x96, 0xC2, 0x12}};
inline constexpr IID kIIDIGridCell = {0xD231AAD8, 0xDCAB, 0x4020, {0xB2, 0xEE, 0x34, 0xE4, 0x01, 0x74, 0x9E, 0xA2}};
inline constexpr IID kIIDIWidgetCtrl = {0x937300F5, 0xCBFA, 0x432E, {0xBF, 0xF1, 0x2C, 0x77, 0xC0, 0x21, 0xDD, 0xF0}};
inline constexpr IID kIIDIWidgetCellStyle = {
    0xE2563F80, 0x306C, 0x4630, {0x9B, 0x02, 0x7C, 0x6E, 0x03, 0x86, 0xB5, 0x94}};
inline constexpr IID kIIDIWidgetCell = {0x441ECA6C, 0xD2F4, 0x43EA, {0x95, 0x7C, 0xB0, 0xBC, 0x33, 0xAC, 0x07, 0x2B}};
inline constexpr IID kIIDITreeview = {0x23E4756B, 0x4804, 0x4216, {0x88, 0x1E, 0x74, 0x95, 0x4C, 0x4F, 0xA0, 0xCA}};
inline constexpr IID kIIDITreeviewItem = {0x38D50B15, 0x15C1, 0x476B, {0x9C, 0x83, 0xA6, 0xA1, 0xF0, 0xA3, 0x7A, 0xFE}};
inline constexpr IID kIIDIPageCtrl = {0xD3098E24, 0xEAC5, 0x464F, {0xB1, 0xAD, 0xC8, 0xAA, 0x21, 0x41, 0x31, 0x28}};
inline constexpr IID kIIDIPageCtrlItem = {0x75382877, 0xD085, 0x43BA, {0x94, 0x55, 0xC6, 0x84, 0x53, 0x78, 0xE5, 0x8E}};
inline constexpr IID kIIDIDragDropDataObject = {
    0xF0638823, 0xC166, 0x4C6E, {0xB2, 0x98, 0xE2, 0x7F, 0x06, 0x07, 0xC8, 0x72}};
inline constexpr IID kIIDIDataSource = {0x1E0AA494, 0xC781, 0x4B86, {0x9D, 0x05, 0x02, 0xE5, 0x9B, 0xD5, 0x3C, 0x6B}};
inline constexpr IID kIIDIDataCursor = {0x2EDA3F2C, 0x02FF, 0x4FDC, {0xB4, 0x30, 0xCA, 0x48, 0xB4, 0x17, 0xC9, 0xD3}};
inline constexpr IID kIIDIFormSeparator = {
    0x5328C6A4, 0x8CAB, 0x4743, {0x86, 0xC6, 0x40, 0x49, 0x33, 0xC2, 0x4D, 0x4B}};
// This control, like the group box and the label, has no window records in the table. Its listing
// holds the 10 base members and its own 31, and shared window members do not show up there.
inline constexpr IID kIIDIImageCtrl = {0xE16693B9, 0x9F6F, 0x49E9, {0xB3, 0x30, 0x7A, 0xD0, 0x82, 0x68, 0x12, 0x0B}};
inline constexpr IID kIIDIGroupBoxCtrl = {0x1596E357, 0x5CC8, 0x43BD, {0x95, 0x8F, 0xEF, 0xA5, 0x6E, 0x57, 0x19, 0x11}};
inline constexpr IID kIIDILabelCtrl = {0x7FEBEF56, 0x3E35, 0x4944, {0x8D, 0xD8, 0x0D, 0x25, 0xA9, 0x1C, 0x26, 0xFE}};
inline constexpr IID kIIDISciLexer = {0x712A7DB3, 0x94D8, 0x4ABE, {0x9B, 0x44, 0x0A, 0x40, 0x20, 0x0D, 0xF3, 0xE6}};
inline constexpr IID kIIDIProgressBar = {0xCA384E51, 0x0BD1, 0x400C, {0xA1, 0xB6, 0x1D, 0xEF, 0xC7, 0xAC, 0xF7, 0x32}};
// The same value as IID_IButton in automation/buttonobject.cpp, written out a second time. The two
// must stay equal, or looking up a button by its class identifier would find only the base
// members.
inline constexpr IID kIIDIButton = {0x55BED5C9, 0xDDC7, 0x4C12, {0x88, 0x8C, 0x74, 0xAF, 0xF1, 0xB3, 0x41, 0x3C}};
inline constexpr IID kIIDITextbox = {0x497A871A, 0xB391, 0x4D86, {0xBB, 0x6C, 0x7B, 0x19, 0xAB, 0x63, 0x25, 0xBF}};
inline constexpr IID kIIDICombobox = {0xB947DDB8, 0x9790, 0x4444, {0x9C, 0x48, 0x70, 0x59, 0x62, 0x5C, 0x94, 0xFC}};
inline constexpr IID kIIDIListbox = {0x89B89C38, 0xFF83, 0x4361, {0x9F, 0x2A, 0x19, 0xCC, 0x27, 0xB6, 0xB4, 0x69}};
inline constexpr IID kIIDIEditbox = {0xBDE40954, 0xA537, 0x40EE, {0x9E, 0x0B, 0x8C, 0x86, 0x61, 0x8D, 0xC7, 0x0D}};
inline constexpr IID kIIDISelectbox = {0x1BEBB2D1, 0x9F38, 0x4868, {0x8E, 0x28, 0x25, 0x9F, 0x51, 0x00, 0x63, 0xA4}};
// A spinner has six records, more than any other interface: the window pair, the text box pair and
// its own pair. With the base object that makes 10 + 122 + 42 + 9 = 183 members.
inline constexpr IID kIIDISpinner = {0x76B6D701, 0x3BDA, 0x4EF0, {0xB1, 0xF6, 0xA4, 0x0E, 0xC4, 0xB6, 0x74, 0xDE}};
inline constexpr IID kIIDIStruct = {0xA28A5E6D, 0x1AFD, 0x4AF7, {0x8E, 0xE4, 0x0A, 0x49, 0xBC, 0xFD, 0xA9, 0xF6}};

// The number in brackets is part of the array's type, so the definition must have the same extent.
// It is repeated as the count in the record table, and a larger count there would make
// ListCatalogue read past the array. Adding a member therefore means changing the definition, this
// extent and every record that names the table. The extern matters too: a const array at namespace
// scope is otherwise local to its source file, so the defining file needs these declarations in
// view.
extern const MemberCatalogueEntry kObjectProperties[6];
extern const MemberCatalogueEntry kObjectMethods[4];
// Fifteen records point at this table and each repeats the 64, as they do the 58 of the methods
// below. A new window member has to be counted in all of them. WindowCatalogueTable needs no such
// change, because it takes the size from the extent declared here.
extern const MemberCatalogueEntry kWindowProperties[64];
extern const MemberCatalogueEntry kWindowMethods[58];
// In the record table these follow the window pair under the form's identifier, so a listing shows
// shared members before the form's own.
extern const MemberCatalogueEntry kFormProperties[10];
extern const MemberCatalogueEntry kFormMethods[17];
// Together with the methods below, the largest own set: 87 + 122 = 209 members, or 341 in a full
// listing with the window and base members. Callers should ask for the number first instead of
// guessing a buffer size.
extern const MemberCatalogueEntry kGridCtrlProperties[87];
extern const MemberCatalogueEntry kGridCtrlMethods[122];
extern const MemberCatalogueEntry kGridColumnProperties[26];
extern const MemberCatalogueEntry kGridColumnMethods[2];
// Used by a single pair of records. The cell helper interfaces are not window-like, so 10 base and
// 10 own members make up this listing.
extern const MemberCatalogueEntry kGridCellImageInfoProperties[8];
extern const MemberCatalogueEntry kGridCellImageInfoMethods[2];
extern const MemberCatalogueEntry kGridCellDynamicInfoProperties[13];
extern const MemberCatalogueEntry kGridCellDynamicInfoMethods[3];
// No methods array stands beside this one, and the record table has a single record for it. Adding
// a first method would need a new array, a new record and a higher kMemberCatalogueRecords.
extern const MemberCatalogueEntry kGridCellIDProperties[5];
extern const MemberCatalogueEntry kGridCellStyleProperties[27];
extern const MemberCatalogueEntry kGridCellStyleMethods[3];
extern const MemberCatalogueEntry kGridCellProperties[33];
extern const MemberCatalogueEntry kGridCellMethods[3];
// The grid and the widget have separate tables for their cells and styles, so a member added to
// one side does not appear on the other.
extern const MemberCatalogueEntry kWidgetCtrlProperties[23];
extern const MemberCatalogueEntry kWidgetCtrlMethods[6];
extern const MemberCatalogueEntry kWidgetCellStyleProperties[18];
extern const MemberCatalogueEntry kWidgetCellStyleMethods[3];
extern const MemberCatalogueEntry kWidgetCellProperties[7];
extern const MemberCatalogueEntry kWidgetCellMethods[1];
// The tree's own members number 92. Its items are described by their own tables below and are
// listed only under the item identifier.
extern const MemberCatalogueEntry kTreeviewProperties[54];
extern const MemberCatalogueEntry kTreeviewMethods[38];
extern const MemberCatalogueEntry kTreeviewItemProperties[31];
extern const MemberCatalogueEntry kTreeviewItemMethods[8];
// Here too the control and its items are listed apart: 157 members for the control, window and
// base ones included, and 32 for an item.
extern const MemberCatalogueEntry kPageCtrlProperties[17];
extern const MemberCatalogueEntry kPageCtrlMethods[8];
extern const MemberCatalogueEntry kPageCtrlItemProperties[20];
extern const MemberCatalogueEntry kPageCtrlItemMethods[2];
extern const MemberCatalogueEntry kDragDropDataObjectProperties[12];
extern const MemberCatalogueEntry kDragDropDataObjectMethods[3];
// Data sources and cursors have no window records. Their listings are the base members plus their
// own, 24 and 67.
extern const MemberCatalogueEntry kDataSourceProperties[9];
extern const MemberCatalogueEntry kDataSourceMethods[5];
extern const MemberCatalogueEntry kDataCursorProperties[10];
extern const MemberCatalogueEntry kDataCursorMethods[47];
extern const MemberCatalogueEntry kFormSeparatorProperties[9];
extern const MemberCatalogueEntry kFormSeparatorMethods[1];
// The 30 properties are the whole property set beside the 6 base ones, since no window table is
// listed for this control.
extern const MemberCatalogueEntry kImageCtrlProperties[30];
extern const MemberCatalogueEntry kImageCtrlMethods[1];
extern const MemberCatalogueEntry kGroupBoxCtrlProperties[28];
extern const MemberCatalogueEntry kGroupBoxCtrlMethods[1];
extern const MemberCatalogueEntry kLabelCtrlProperties[29];
extern const MemberCatalogueEntry kLabelCtrlMethods[1];
// The editor control is window-like, so its 39 own members come after the 122 shared ones, 171
// with the base.
extern const MemberCatalogueEntry kSciLexerProperties[15];
extern const MemberCatalogueEntry kSciLexerMethods[24];
extern const MemberCatalogueEntry kProgressBarProperties[5];
extern const MemberCatalogueEntry kProgressBarMethods[1];
// These counts match the name table in automation/buttonobject.cpp, which has 26 property names
// for 25 dispids, since two names share 204, and 7 methods. The catalogue only describes members,
// so a new button member has to be entered there as well before a script can call it.
extern const MemberCatalogueEntry kButtonProperties[26];
extern const MemberCatalogueEntry kButtonMethods[7];
// Two interfaces list this table, the text box and the spinner. Changing its length means
// correcting the count in both records, and the same holds for the 20 methods below.
extern const MemberCatalogueEntry kTextboxProperties[22];
extern const MemberCatalogueEntry kTextboxMethods[20];
extern const MemberCatalogueEntry kComboboxProperties[22];
extern const MemberCatalogueEntry kComboboxMethods[10];
extern const MemberCatalogueEntry kListboxProperties[27];
extern const MemberCatalogueEntry kListboxMethods[14];
// The edit box has its own tables and does not list those of the text box, so a member meant for
// both must be entered twice.
extern const MemberCatalogueEntry kEditboxProperties[23];
extern const MemberCatalogueEntry kEditboxMethods[21];
// Dispids and names live in the entries and not in the records, so the order inside an array
// decides only the order of the listing.
extern const MemberCatalogueEntry kSelectboxProperties[53];
extern const MemberCatalogueEntry kSelectboxMethods[20];
// Holds only what a spinner adds to the text box tables, which its records name just before this
// one.
extern const MemberCatalogueEntry kSpinnerProperties[7];
extern const MemberCatalogueEntry kSpinnerMethods[2];
// The last pair in listing order. With the base members, a full listing has 15 entries.
extern const MemberCatalogueEntry kStructProperties[2];
extern const MemberCatalogueEntry kStructMethods[3];

// The records in listing order.
inline const MemberCatalogueRecord kRecords[kMemberCatalogueRecords] = {
    {kObjectProperties, kIIDIObject, 6, 1},
    {kObjectMethods, kIIDIObject, 4, 2},
    {kWindowProperties, kIIDIWindow, 64, 1},
    {kWindowMethods, kIIDIWindow, 58, 2},
    {kWindowProperties, kIIDIForm, 64, 1},
    {kWindowMethods, kIIDIForm, 58, 2},
    {kFormProperties, kIIDIForm, 10, 1},
    {kFormMethods, kIIDIForm, 17, 2},
    {kWindowProperties, kIIDIGridCtrl, 64, 1},
    {kWindowMethods, kIIDIGridCtrl, 58, 2},
    {kGridCtrlProperties, kIIDIGridCtrl, 87, 1},
    {kGridCtrlMethods, kIIDIGridCtrl, 122, 2},
    {kGridColumnProperties, kIIDIGridColumn, 26, 1},
    {kGridColumnMethods, kIIDIGridColumn, 2, 2},
    {kGridCellImageInfoProperties, kIIDIGridCellImageInfo, 8, 1},
    {kGridCellImageInfoMethods, kIIDIGridCellImageInfo, 2, 2},
    {kGridCellDynamicInfoProperties, kIIDIGridCellDynamicInfo, 13, 1},
    {kGridCellDynamicInfoMethods, kIIDIGridCellDynamicInfo, 3, 2},
    {kGridCellIDProperties, kIIDIGridCellID, 5, 1},
    {kGridCellStyleProperties, kIIDIGridCellStyle, 27, 1},
    {kGridCellStyleMethods, kIIDIGridCellStyle, 3, 2},
    {kGridCellProperties, kIIDIGridCell, 33, 1},
    {kGridCellMethods, kIIDIGridCell, 3, 2},
    {kWindowProperties, kIIDIWidgetCtrl, 64, 1},
    {kWindowMethods, kIIDIWidgetCtrl, 58, 2},
    {kWidgetCtrlProperties, kIIDIWidgetCtrl, 23, 1},
    {kWidgetCtrlMethods, kIIDIWidgetCtrl, 6, 2},
    {kWidgetCellStyleProperties, kIIDIWidgetCellStyle, 18, 1},
    {kWidgetCellStyleMethods, kIIDIWidgetCellStyle, 3, 2},
    {kWidgetCellProperties, kIIDIWidgetCell, 7, 1},
    {kWidgetCellMethods, kIIDIWidgetCell, 1, 2},
    {kWindowProperties, kIIDITreeview, 64, 1},
    {kWindowMethods, kIIDITreeview, 58, 2},
    {kTreeviewProperties, kIIDITreeview, 54, 1},
    {kTreeviewMethods, kIIDITreeview, 38, 2},
    {kTreeviewItemProperties, kIIDITreeviewItem, 31, 1},
    {kTreeviewItemMethods, kIIDITreeviewItem, 8, 2},
    {kWindowProperties, kIIDIPageCtrl, 64, 1},
    {kWindowMethods, kIIDIPageCtrl, 58, 2},
    {kPageCtrlProperties, kIIDIPageCtrl, 17, 1},
    {kPageCtrlMethods, kIIDIPageCtrl, 8, 2},
    {kPageCtrlItemProperties, kIIDIPageCtrlItem, 20, 1},
    {kPageCtrlItemMethods, kIIDIPageCtrlItem, 2, 2},
    {kDragDropDataObjectProperties, kIIDIDragDropDataObject, 12, 1},
    {kDragDropDataObjectMethods, kIIDIDragDropDataObject, 3, 2},
    {kDataSourceProperties, kIIDIDataSource, 9, 1},
    {kDataSourceMethods, kIIDIDataSource, 5, 2},
    {kDataCursorProperties, kIIDIDataCursor, 10, 1},
    {kDataCursorMethods, kIIDIDataCursor, 47, 2},
    {kFormSeparatorProperties, kIIDIFormSeparator, 9, 1},
    {kFormSeparatorMethods, kIIDIFormSeparator, 1, 2},
    {kImageCtrlProperties, kIIDIImageCtrl, 30, 1},
    {kImageCtrlMethods, kIIDIImageCtrl, 1, 2},
    {kGroupBoxCtrlProperties, kIIDIGroupBoxCtrl, 28, 1},
    {kGroupBoxCtrlMethods, kIIDIGroupBoxCtrl, 1, 2},
    {kLabelCtrlProperties, kIIDILabelCtrl, 29, 1},
    {kLabelCtrlMethods, kIIDILabelCtrl, 1, 2},
    {kWindowProperties, kIIDISciLexer, 64, 1},
    {kWindowMethods, kIIDISciLexer, 58, 2},
    {kSciLexerProperties, kIIDISciLexer, 15, 1},
    {kSciLexerMethods, kIIDISciLexer, 24, 2},
    {kWindowProperties, kIIDIProgressBar, 64, 1},
    {kWindowMethods, kIIDIProgressBar, 58, 2},
    {kProgressBarProperties, kIIDIProgressBar, 5, 1},
    {kProgressBarMethods, kIIDIProgressBar, 1, 2},
    {kWindowProperties, kIIDIButton, 64, 1},
    {kWindowMethods, kIIDIButton, 58, 2},
    {kButtonProperties, kIIDIButton, 26, 1},
    {kButtonMethods, kIIDIButton, 7, 2},
    {kWindowProperties, kIIDITextbox, 64, 1},
    {kWindowMethods, kIIDITextbox, 58, 2},
    {kTextboxProperties, kIIDITextbox, 22, 1},
    {kTextboxMethods, kIIDITextbox, 20, 2},
    {kWindowProperties, kIIDICombobox, 64, 1},
    {kWindowMethods, kIIDICombobox, 58, 2},
    {kComboboxProperties, kIIDICombobox, 22, 1},
    {kComboboxMethods, kIIDICombobox, 10, 2},
    {kWindowProperties, kIIDIListbox, 64, 1},
    {kWindowMethods, kIIDIListbox, 58, 2},
    {kListboxProperties, kIIDIListbox, 27, 1},
    {kListboxMethods, kIIDIListbox, 14, 2},
    {kWindowProperties, kIIDIEditbox, 64, 1},
    {kWindowMethods, kIIDIEditbox, 58, 2},
    {kEditboxProperties, kIIDIEditbox, 23, 1},
    {kEditboxMethods, kIIDIEditbox, 21, 2},
    {kWindowProperties, kIIDISelectbox, 64, 1},
    {kWindowMethods, kIIDISelectbox, 58, 2},
    {kSelectboxProperties, kIIDISelectbox, 53, 1},
    {kSelectboxMethods, kIIDISelectbox, 20, 2},
    {kWindowProperties, kIIDISpinner, 64, 1},
    {kWindowMethods, kIIDISpinner, 58, 2},
    {kTextboxProperties, kIIDISpinner, 22, 1},
    {kTextboxMethods, kIIDISpinner, 20, 2},
    {kSpinnerProperties, kIIDISpinner, 7, 1},
    {kSpinnerMethods, kIIDISpinner, 2, 2},
    {kStructProperties, kIIDIStruct, 2, 1},
    {kStructMethods, kIIDIStruct, 3, 2},
};

}  // namespace catalogue
