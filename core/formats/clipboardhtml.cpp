#include "core/formats/clipboardhtml.h"

#include <cstdio>

#include "platform/kernel/codepage.h"

std::string MakeClipboardHtmlDocument(const std::string& fragment, const char* generator)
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
    const std::string prefix = Cp1251ToUtf8(prolog), body = Cp1251ToUtf8(fragment), tail = Cp1251ToUtf8(kTail);
    // Every offset has ten digits, so the header's length is fixed.
    const size_t s = 101, f = s + prefix.size(), g = f + body.size(), e = g + tail.size();
    char header[128];
    std::snprintf(header, sizeof header,
                  "Version:1.0\nStartHTML:%010zu\nEndHTML:%010zu\nStartFragment:%010zu\nEndFragment:%010zu\n\n", s, e,
                  f, g);
    return header + prefix + body + tail;
}
