// The price checkers' bytes: what a request asks for, and the reply frame
// and text reply the price checker shows.
#pragma once

#include <string>

#include "core/text/cstring.h"

enum class PriceRequestMode { None, Frame, Text };

// The largest request read; a NUL follows the bytes received.
constexpr int kPriceRequestMax = 1023;
// Barcodes longer than this are no barcode: the request gets no answer.
constexpr int kPriceBarcodeMax = 128;

// The mode and barcode of the bytes one receive returned: 0xAB and the
// barcode from byte 2 (frame mode); "FF" and the barcode from byte 2, or
// one of "#%*AEFPi" and the barcode from byte 1 (text mode), each barcode
// up to the first NUL. None for any other first byte, and for a barcode
// that is empty, longer than kPriceBarcodeMax or holds a control
// character or a byte of 0x80 and above (CR and LF at its end are dropped).
PriceRequestMode ParsePriceRequest(const char* data, int length, CString* barcode);

// The 93-byte reply frame with two 40-character lines (padded with blanks,
// cut at 40).
std::string PriceFrame(const char* line1, const char* line2);
// The frame with one text over both lines (padded with blanks to 80, cut).
std::string PriceFrameText(const char* text);
// The frame shown after the display time.
std::string PriceReadyFrame();
// The text reply: ESC B 0, ESC $, the name in segments of 20 characters
// (at most four, CR before every segment after the first), CR, ESC B 1,
// ESC . 8, the price line and ETX.
std::string PriceTextReply(const char* name, const char* priceLine);

// The name and price line of an answer: the short name trimmed and "Цена "
// with the price to two decimals, or "Товар не найден" and an empty line.
void PriceAnswerLines(const CString& shortName, double price, CString* name, CString* priceLine);
