#include "core/formats/clipboardhtml.h"

#include <cstdio>

#include "platform/kernel/codepage.h"

std::string MakeClipboardHtmlDocument(std::string_view fragment, const char* generator)
{
    std::string prolog = "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
                         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
                         "\n"
                         "<head>\n"
                         "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\n"
                         "<meta name=ProgId content=Excel.Sheet>\n"
                         "<meta name=Generator content=\"";
    prolog += generator ? generator : "";
    prolog += "\">\n"
              "<style>\n"
              "</style>\n"
              "</head>\n"
              "<body>\n"
              "<!--StartFragment-->\n";
    static const char kTail[] = "<!--EndFragment -->\n</BODY>\n</HTML>";
    const std::string prefix = Cp1251ToUtf8(prolog), tail = Cp1251ToUtf8(kTail);
    // The fragment (a whole grid may run to hundreds of megabytes) is
    // converted straight into the result, after a header whose offsets
    // have ten digits each, so its length is fixed.
    const size_t bodySize = Cp1251Utf8Size(fragment);
    const size_t s = 101, f = s + prefix.size(), g = f + bodySize, e = g + tail.size();
    char header[128];
    std::snprintf(header, sizeof header,
                  "Version:1.0\nStartHTML:%010zu\nEndHTML:%010zu\nStartFragment:%010zu\nEndFragment:%010zu\n\n", s, e,
                  f, g);
    std::string out;
    out.reserve(e);
    out += header;
    out += prefix;
    AppendCp1251AsUtf8(out, fragment);
    out += tail;
    return out;
}
