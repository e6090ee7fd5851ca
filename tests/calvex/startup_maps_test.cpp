// The message maps the extension library carries are complete before its
// first window exists: every message and command the start-up tables list
// for the landed classes (the grid, its filter window and column chooser,
// the selection window and the image selection form among them) is
// answered by the class's map (its own entries or a base class's). Not checked here: what classes answer outside their
// maps (the buttons, combo and list boxes in their window procedures) and
// what the maps do not hold (the list view's 0x470, the listed controls of
// the cell properties dialog, whose map holds its font button only).
#include <gtest/gtest.h>

#include <vector>

#include "forms/grid/gridctrl.h"
#include "forms/grid/gridfilterwnd.h"
#include "forms/grid/gridselectcolumns.h"
#include "forms/select/selectwindow.h"
#include "formwindow/selectimage.h"
#include "report/find_replace.h"
#include "report/reportview.h"
#include "ui/framework/dialog.h"
#include "ui/framework/preview.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/listview/listview.h"

namespace {

// A message (or WM_COMMAND with a notification code) over an id range.
struct Listed {
    UINT message;
    int32_t code;
    UINT first;
    UINT last;
};

bool Answered(const CGMessageMap* map, const Listed& l, UINT id)
{
    for (; map; map = map->baseMap ? map->baseMap() : nullptr) {
        const UINT lookup = l.message == WM_COMMAND ? id : 0;
        if (FindMessageEntry(map->entries, l.message, l.code, lookup))
            return true;
    }
    return false;
}

struct MapCase {
    const char* name;
    const CGMessageMap* (*map)();
    std::vector<Listed> listed;
};

Listed Command(UINT first, UINT last = 0)
{
    return Listed{WM_COMMAND, 0, first, last ? last : first};
}

Listed State(UINT first, UINT last = 0)
{
    return Listed{WM_COMMAND, -1, first, last ? last : first};
}

Listed Message(UINT first, UINT last = 0)
{
    return Listed{first, 0, first, last ? last : first};
}

Listed Notification(int32_t code, UINT id)
{
    return Listed{WM_COMMAND, code, id, id};
}

TEST(CalvexStartupMaps, ListedMessagesAreAnsweredBeforeAnyWindow)
{
    const MapCase cases[] = {
        {"CGDialog (IDOK, IDCANCEL)", &CGDialog::GetThisMessageMap, {Command(1), Command(2)}},
        {"CGPreviewView",
         &CGPreviewView::GetThisMessageMap,
         {Command(58112, 58120), State(58113, 58115), State(58117, 58120)}},
        {"CScrollCtrl",
         &CScrollCtrl::GetThisMessageMap,
         {Message(SBM_SETPOS), Message(SBM_GETPOS), Message(SBM_SETRANGE), Message(SBM_GETRANGE),
          Message(SBM_ENABLE_ARROWS), Message(SBM_SETRANGEREDRAW), Message(SBM_SETSCROLLINFO),
          Message(SBM_GETSCROLLINFO), Message(SBM_GETSCROLLBARINFO), Message(0x491, 0x492)}},
        {"CCListView", &CCListView::GetThisMessageMap, {Message(0x46A)}},
        {"CR_FindReplace", &CR_FindReplace::GetThisMessageMap, {Command(41001, 41002), Command(41005, 41007)}},
        {"CBlankovarView",
         &CBlankovarView::GetThisMessageMap,
         {Command(57607, 57608), Command(57613), Command(57634, 57637), Command(57642, 57644), Command(57647),
          Command(40061, 40063), Command(40076), Command(40200), Command(40205, 40207), Command(40099, 40198),
          Message(0x47B), Message(0x47E, 0x484)}},
        {"CGridCtrl",
         &CGridCtrl::GetThisMessageMap,
         {Command(57642), State(57642), Command(57634, 57635), State(57634, 57635), Command(57637), State(57637),
          Command(57607), Message(0x286), Command(40300, 40302)}},
        {"CGridFilter", &CGridFilter::GetThisMessageMap, {Command(1, 2), Command(44000), Command(45000)}},
        {"CGridSelectColumns", &CGridSelectColumns::GetThisMessageMap, {Command(1, 2), Command(41001, 41002)}},
        {"CSelectFromQuery",
         &CSelectFromQuery::GetThisMessageMap,
         {Command(1, 2), Notification(2, 57360), Notification(3, 57360)}},
        {"CSelectImage", &CSelectImage::GetThisMessageMap, {Command(1, 2)}},
    };
    for (const MapCase& c : cases)
        for (const Listed& l : c.listed)
            for (UINT id = l.first; id <= l.last; ++id) {
                Listed one = l;
                if (l.message != WM_COMMAND)
                    one.message = id;
                EXPECT_TRUE(Answered(c.map(), one, id)) << c.name << " " << l.message << " " << id;
            }
    // And what a class does not list, it does not answer.
    EXPECT_FALSE(Answered(CGDialog::GetThisMessageMap(), Command(41001), 41001));
    EXPECT_FALSE(Answered(CScrollCtrl::GetThisMessageMap(), Message(0x47B), 0x47B));
    EXPECT_FALSE(Answered(CGridFilter::GetThisMessageMap(), Command(41001), 41001));
    EXPECT_FALSE(Answered(CGridCtrl::GetThisMessageMap(), State(57607), 57607));
}

}  // namespace
