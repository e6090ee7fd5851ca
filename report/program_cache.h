// Texts that a report run evaluates again and again (cell contents,
// calculation and grouping expressions), compiled once per run.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

class CEvaluate;
class CEvalProgram;
class CEvalValue;

class ProgramCache {
public:
    ProgramCache();
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // As CEvaluate::Evaluate of the text; a text that does not compile is
    // reported once and fails from then on. A blank text succeeds.
    bool Evaluate(CEvaluate& evaluator, const char* text, CEvalValue* result);
    void Clear();

private:
    struct Entry {
        std::string text;
        std::unique_ptr<CEvalProgram> program;  // null: the text did not compile
    };
    // Keyed by the text's address: the texts live as long as the run.
    std::unordered_map<const void*, Entry> m_programs;
};
