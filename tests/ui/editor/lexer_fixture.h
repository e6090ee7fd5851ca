// Colouring and folding a text with the expression language's lexer and the
// editor's keyword lists, without a window.
#pragma once

#include "ui/editor/document.h"
#include "ui/editor/editorsetup.h"
#include "ui/editor/lexer_tavro.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The document as runs of one style: "text:style" joined by '|'.
inline std::string StyleRuns(const CEditDocument& doc)
{
    std::string out;
    for (int i = 0; i < doc.Length();) {
        int j = i;
        while (j < doc.Length() && doc.StyleAt(j) == doc.StyleAt(i))
            ++j;
        if (!out.empty())
            out += '|';
        out += doc.Range(i, j) + ":" + std::to_string(doc.StyleAt(i));
        i = j;
    }
    return out;
}

struct LexedText {
    CEditDocument doc;
    std::map<std::string, std::string> props{{"fold", "1"}, {"fold.comment", "1"}, {"fold.compact", "0"}};
    CWordList words[kKeywordListCount];
    const CWordList* lists[kKeywordListCount];

    explicit LexedText(const std::string& text, const char* functions = "abs")
    {
        doc.InsertText(0, text.data(), static_cast<int>(text.size()));
        for (int n = 0; n < kKeywordListCount; ++n) {
            words[n].Set(kEditorKeywords[n]);
            lists[n] = &words[n];
        }
        words[3].Set(functions);
    }
    // Colours [start, end) starting from the style before start.
    void Colour(int start, int end)
    {
        CLexAccessor styler(doc, props);
        int init = start > 0 ? doc.StyleAt(start - 1) : 0;
        ColouriseTavro(start, end - start, init, lists, styler);
    }
    void ColourAll() { Colour(0, doc.Length()); }
    void Fold()
    {
        CLexAccessor styler(doc, props);
        FoldTavro(0, doc.Length(), 0, lists, styler);
    }
    std::vector<int> Styles() const
    {
        std::vector<int> s;
        for (int i = 0; i < doc.Length(); ++i)
            s.push_back(doc.StyleAt(i));
        return s;
    }
    std::string Runs() const { return StyleRuns(doc); }
};
