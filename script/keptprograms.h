// The programs an evaluator keeps compiled for texts it runs again and
// again (a device profile's actions run once per goods row): a text is
// compiled on its first run and its program is run from then on, with its
// token caches kept from one run to the next. The texts are the keys, so a
// changed text is compiled anew. When the store is full, the least
// recently used program that is not running goes.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class CEvalProgram;

class CKeptPrograms {
public:
    static constexpr size_t kCapacity = 128;

    struct Kept {
        std::string text;  // the source the program runs with
        std::unique_ptr<CEvalProgram> program;
    };

    CKeptPrograms();
    ~CKeptPrograms();
    CKeptPrograms(const CKeptPrograms&) = delete;
    CKeptPrograms& operator=(const CKeptPrograms&) = delete;

    // The program kept for the text (now the most recently used), or null.
    Kept* Find(std::string_view text);
    // Keeps the compiled program of the text and returns its entry.
    Kept& Add(std::string_view text, std::unique_ptr<CEvalProgram> program);
    size_t GetCount() const { return m_order.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Most recently used first; the index's keys view the entries' texts.
    std::list<Kept> m_order;
    std::unordered_map<std::string_view, std::list<Kept>::iterator, Hash, std::equal_to<>> m_index;
};
