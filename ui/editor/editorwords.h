// The process-wide word data of the code editor (editorwords.cpp).
#pragma once

#include <string>
#include <vector>

struct EditorWords {
    struct Entry {
        std::string tip;  // the short tip
        std::string note;
        std::string name;  // upper-cased
        std::string full;  // the full description
    };
    bool loaded = false;
    std::string autoList;
    std::string lists[4];  // 1 concepts, 2 constants, 3 functions (lower-cased)
    std::vector<Entry> entries;
};

const EditorWords& GetEditorWords();
