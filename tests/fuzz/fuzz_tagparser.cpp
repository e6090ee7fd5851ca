// The tag-text parser: the input parsed as a text, then its element stack
// and events driven by operations read from the input: push, pop, names
// and texts of any length, attributes and events, at any depth (also
// beyond the slot array).
#include <cstdint>
#include <cstring>
#include <string>

#include "core/formats/tagparser.h"

namespace {

void Count(void* user, const char* context, const char* kind, const char* name, const char* text, int32_t,
           CTagTextParser*)
{
    *static_cast<size_t*>(user) += std::strlen(context) + std::strlen(kind) + std::strlen(name) + std::strlen(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t seen = 0;
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        CTagTextParser whole(Count, &seen, size % 2 == 0);
        whole.Parse(text.c_str());
    }
    CTagTextParser parser(size % 2 ? Count : nullptr, &seen, size % 3 == 0);
    parser.CheckReady();
    size_t i = 0;
    auto text = [&]() {
        // A length byte, then that many bytes (no NUL inside).
        const size_t n = i < size ? data[i++] : 0;
        std::string s;
        for (size_t k = 0; k < n && i < size; ++k, ++i)
            if (data[i])
                s += static_cast<char>(data[i]);
        return s;
    };
    while (i < size) {
        switch (data[i++] % 9) {
        case 0: parser.PushElement(); break;
        case 1: parser.PopElement(); break;
        case 2: parser.m_tagName = text().c_str(); break;
        case 3: parser.m_elementText = text().c_str(); break;
        case 4:
            parser.m_attributeName = text().c_str();
            parser.m_attributeValue = text().c_str();
            parser.RaiseAttribute();
            break;
        case 5: parser.RaiseElementStart(); break;
        case 6: parser.RaiseAttributesEnd(); break;
        case 7: parser.RaiseElementEnd(); break;
        default: (void)parser.GetContextName(); break;
        }
    }
    return 0;
}
