// The "HTML Format" clipboard text that spreadsheets read when pasting:
// the header with its byte offsets, the Excel prologue naming the
// generator, the fragment and the epilogue, all in UTF-8.
#pragma once

#include <string>
#include <string_view>

// The fragment and the generator are in the system code page (CP1251).
std::string MakeClipboardHtmlDocument(std::string_view fragment, const char* generator);
