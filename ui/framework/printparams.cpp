/*
 * Manages the lifetime of a print parameter record: what it frees, how it is reset and how it is
 * copied. The borrowedHandles flag decides whether the device blocks are released with the record,
 * while the page list is a private array in each record. Copying resets the target first and then
 * shares the source's blocks, so the source must keep them alive while the copy uses them.
 */
#include "ui/framework/printparams.h"

#include "platform/kernel/globalmem.h"
#include "platform/kernel/trynew.h"

namespace {

const char* const kDefaultTitle = "Праметры печати";

}  // namespace

void FreeGlobalBlock(HGLOBAL block)
{
    if (!block)
        return;
    // The low byte of GlobalFlags is the lock count, at most 255, so 256 rounds suffice and the
    // loop is bounded.
    for (int i = 0; i < 256 && (GlobalFlags(block) & 0xFF) != 0; ++i)
        GlobalUnlock(block);
    GlobalFree(block);
}

PrintParams::PrintParams() : title(kDefaultTitle) {}

PrintParams::~PrintParams()
{
    if (!borrowedHandles) {
        FreeGlobalBlock(hDevNames);
        FreeGlobalBlock(hDevMode);
    }
    delete[] pageRanges;
}

void PrintParams::Clear()
{
    if (!borrowedHandles) {
        FreeGlobalBlock(hDevNames);
        FreeGlobalBlock(hDevMode);
    }
    delete[] pageRanges;
    owner = preview = nullptr;
    pageRanges = nullptr;
    pageRangeCount = 0;
    marginPreset = marginLeft = marginRight = marginTop = marginBottom = 0;
    paperWidth = paperHeight = 0;
    scaleMode = scale = 0;
    flags = 0;
    flagByte = 0;
    hDevNames = hDevMode = nullptr;
    borrowedHandles = 0;
    title = kDefaultTitle;
    style = 0x92880000u;
}

void PrintParams::SetPageRanges(const CGPageRange* ranges, int count)
{
    // The old list goes first, so `ranges` must not point into it.
    delete[] pageRanges;
    pageRanges = nullptr;
    pageRangeCount = 0;
    if (!ranges || count <= 0)
        return;
    pageRanges = TryNewArray<CGPageRange>(static_cast<size_t>(count));
    if (!pageRanges)
        return;
    for (int i = 0; i < count; ++i)
        pageRanges[i] = ranges[i];
    // Set only after the copy, so a failed allocation leaves a null list with count 0.
    pageRangeCount = count;
}

void PrintParams::CopyFrom(const PrintParams& source)
{
    // Copying onto itself would clear the values before they are read.
    if (&source == this)
        return;
    Clear();
    owner = source.owner;
    SetPageRanges(source.pageRanges, source.pageRangeCount);
    marginPreset = source.marginPreset;
    marginLeft = source.marginLeft;
    marginRight = source.marginRight;
    marginTop = source.marginTop;
    marginBottom = source.marginBottom;
    scaleMode = source.scaleMode;
    scale = source.scale;
    flags = source.flags;
    hDevNames = source.hDevNames;
    hDevMode = source.hDevMode;
    title = source.title;
    style = source.style;
    // The device blocks stay the source's.
    borrowedHandles = 1;
}
