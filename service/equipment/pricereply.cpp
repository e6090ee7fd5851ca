/*
 * Turns the bytes of a request into a mode and a barcode, and builds the bytes of the replies.
 * PriceAnswerLines makes the two texts of an ordinary answer, which fit PriceFrame for frame mode
 * and PriceTextReply for text mode; PriceFrameText spreads one text over both lines instead. The
 * functions work only on their arguments and constants, with no socket, database or shared state.
 */
#include "service/equipment/pricereply.h"

#include <cstring>

#include "service/host/scriptrun.h"

namespace {

constexpr unsigned char kFrameRequest = 0xAB;
constexpr const char* kTextModeBytes = "#%*AEFPi";
// 13 head bytes and two lines of 40: 13 + 2 * 40 = 93.
constexpr size_t kFrameSize = 93;
constexpr size_t kLineSize = 40;
constexpr int kSegmentSize = 20;
constexpr int kSegments = 4;

// Bytes 13.. of a frame: the text padded with blanks to size, cut at size.
void PutText(std::string& frame, size_t offset, size_t size, const char* text)
{
    // The frame is already filled with blanks, so a short or null text needs no padding here.
    const size_t n = std::min(std::strlen(text ? text : ""), size);
    if (n > 0)
        std::memcpy(&frame[offset], text, n);
}

std::string EmptyFrame()
{
    std::string frame(kFrameSize, ' ');
    const unsigned char head[13] = {0xAE, 0x32, 0x50, 0, 0, 0, 0x03, 0x28, 0x28, 0, 0, 0, 0};
    std::memcpy(frame.data(), head, sizeof head);
    return frame;
}

}  // namespace

PriceRequestMode ParsePriceRequest(const char* data, int length, CString* barcode)
{
    barcode->Empty();
    if (!data || length < 2)
        return PriceRequestMode::None;
    if (length > kPriceRequestMax)
        length = kPriceRequestMax;
    const unsigned char first = static_cast<unsigned char>(data[0]);
    // The pair FF has to be tested before the single letters, because F alone is one of them:
    // FF4601 and F4601 both give 4601. The test for 0 is needed since strchr also finds the
    // string's closing NUL.
    PriceRequestMode mode = PriceRequestMode::None;
    int start = 1;
    if (first == kFrameRequest) {
        mode = PriceRequestMode::Frame;
        start = 2;
    } else if (first == 'F' && data[1] == 'F') {
        mode = PriceRequestMode::Text;
        start = 2;
    } else if (first != 0 && std::strchr(kTextModeBytes, static_cast<char>(first))) {
        mode = PriceRequestMode::Text;
    } else {
        return PriceRequestMode::None;
    }
    int end = start;
    while (end < length && data[end] != '\0')
        ++end;
    // Line ends go before the character check, which would otherwise refuse 4601 followed by CR
    // and LF.
    while (end > start && (data[end - 1] == '\r' || data[end - 1] == '\n'))
        --end;
    if (end <= start || end - start > kPriceBarcodeMax)
        return PriceRequestMode::None;
    for (int i = start; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c >= 0x7F)
            return PriceRequestMode::None;
    }
    *barcode = CString(data + start, end - start);
    return mode;
}

std::string PriceFrame(const char* line1, const char* line2)
{
    std::string frame = EmptyFrame();
    PutText(frame, 13, kLineSize, line1);
    PutText(frame, 13 + kLineSize, kLineSize, line2);
    return frame;
}

std::string PriceFrameText(const char* text)
{
    std::string frame = EmptyFrame();
    PutText(frame, 13, 2 * kLineSize, text);
    return frame;
}

std::string PriceReadyFrame()
{
    return PriceFrame("    Готов к работе", "");
}

std::string PriceTextReply(const char* name, const char* priceLine)
{
    // The literal is split after the escape because a hex escape takes every hex digit that
    // follows, and B and 0 would become part of it.
    std::string reply = "\x1B"
                        "B0\x1B$";
    const std::string text = name ? name : "";
    // A name of 45 characters gives segments of 20, 20 and 5, and anything past 80 is dropped. The
    // test on k lets an empty name through as one empty segment.
    for (int k = 0; k < kSegments; ++k) {
        const size_t from = static_cast<size_t>(k * kSegmentSize);
        if (from >= text.size() && k > 0)
            break;
        if (k > 0)
            reply += '\r';
        reply += text.substr(from, kSegmentSize);
    }
    reply += "\r\x1B"
             "B1\x1B.8";
    reply += priceLine ? priceLine : "";
    reply += '\x03';
    return reply;
}

void PriceAnswerLines(const CString& shortName, double price, CString* name, CString* priceLine)
{
    const CString trimmed = TrimmedText(shortName);
    if (trimmed.IsEmpty()) {
        *name = "Товар не найден";
        priceLine->Empty();
        return;
    }
    *name = trimmed;
    *priceLine = "Цена " + FixedToString(price, 2, '.');
}
