// Equipment-profile scripts: the cache of the numbered action scripts of
// equipment profiles (table speceqprofiles) and the run of one action in a
// job's evaluator.
//
// A worker owns one cache and shares it with the jobs it starts; each job
// runs the actions in its own evaluator on its own connection. Entries are
// only ever added, so a script text handed out stays valid while the cache
// lives; a profile script edited in the database takes effect when the
// worker's thread starts again.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/text/cstring.h"

class CDatabase;
class CEvaluate;
class CEvalValue;

// Action numbers of the equipment profiles, as the service runs them.
enum EQAction : int32_t {
    kEQActionScaleBegin = 40,       // scale step: start of the row-by-row download
    kEQActionScalePass1Begin = 41,  // scale step, first pass: begin, row, end
    kEQActionScalePass1Row = 42,
    kEQActionScalePass1End = 43,
    kEQActionScalePass2Begin = 44,  // second pass, scales with messages
    kEQActionScalePass2Row = 45,
    kEQActionScalePass2End = 46,
    kEQActionScaleErrorText = 47,   // error text of a failed scale action
    kEQActionScaleWholeTable = 49,  // whole-table scale download
    kEQActionScaleEnd = 53,         // last action of the scale step
    kEQActionInit = 200,            // initialisation of the device
    kEQActionPrepare = 201,         // preparation for the download
    kEQActionStepBegin = 202,       // first action of every register step
    kEQActionGoodsReplace = 203,    // replaces the standard goods sequence
    kEQActionGoods1 = 204,          // standard goods sequence: 204, 218, 219, 220, 205
    kEQActionGoods5 = 205,
    kEQActionGoodsAspects = 206,
    kEQActionGoodsDiscounts = 207,
    kEQActionGoodsRowsReplace = 208,
    kEQActionGoodsRow1 = 209,  // per goods row: 209, 210, 211
    kEQActionGoodsRow2 = 210,
    kEQActionGoodsRow3 = 211,
    kEQActionGoodsRowsAspects = 212,
    kEQActionGoodsEnd1 = 213,  // end of the goods sequence: 213, 228, 214
    kEQActionGoodsEnd3 = 214,
    kEQActionDiscountReplace = 215,  // replaces the discount/card/client sequence
    kEQActionDiscount1 = 216,        // standard sequence: 216, 218, 217, 219, 220
    kEQActionDiscount3 = 217,
    kEQActionCommon2 = 218,
    kEQActionCommon4 = 219,
    kEQActionCommon5 = 220,
    kEQActionKind1 = 221,  // kind-specific part: 221 to 226
    kEQActionKind2 = 222,
    kEQActionKind3 = 223,
    kEQActionKind4 = 224,
    kEQActionKind5 = 225,
    kEQActionKind6 = 226,
    kEQActionStepEnd2 = 227,  // end of the sequence: 228, 227
    kEQActionStepEnd1 = 228,
    kEQActionExtraFile = 229,      // delivery: path of one extra file
    kEQActionFileCount = 230,      // delivery: number of files
    kEQActionFilePath = 231,       // delivery: path of file N
    kEQActionPriceGate = 234,      // gate of the price and stock preparation
    kEQActionCashiers = 235,       // the cashier download
    kEQActionUploadRequest = 240,  // upload side
    kEQActionUploadPoll = 241,
    kEQActionUploadFileCount = 242,
    kEQActionUploadFileName = 243,
    kEQActionUploadFileTake = 244,
    kEQActionUploadFill1 = 245,
    kEQActionUploadFill2 = 246,
    kEQActionUploadFill3 = 247,
    kEQActionUploadWithFiles = 249,
    kEQActionUploadSaveLines = 250,
    kEQActionRegisterErrorText = 270,  // error text of a failed register or upload action
    kEQActionNone = -1,                // no error-text action
};

// One cached script: an empty script records that the profile has none.
struct EQProfileScriptEntry {
    CString profile;
    int32_t action = 0;
    CString script;
};

// The outcome of one action.
struct EQActionResult {
    bool doDefault = false;  // the script asked for the service's default processing
    bool error = false;      // the script reported an error, or it failed to run
    bool found = false;      // the profile has a non-blank script for the action
    CString errorText;
};

// The query that reads one action script (the code's apostrophes doubled).
CString EQProfileScriptQuery(const char* profile, int32_t action);

class CEQProfileScripts {
public:
    // An empty cache over the owner's connection (not owned), whose lookups
    // log their failures to the log file.
    CEQProfileScripts(CDatabase* database, const char* logFileName);
    ~CEQProfileScripts();
    CEQProfileScripts(const CEQProfileScripts&) = delete;
    CEQProfileScripts& operator=(const CEQProfileScripts&) = delete;

    // The script of the action (empty when the profile has none or reading
    // it failed). The profile code matches without regard to letter case.
    // The text stays valid while the cache lives. One query per pair; a
    // failed query is not cached, so the next lookup asks again.
    const CString& GetScript(const char* profile, int32_t action);
    // Copies the script; true when it is not blank.
    bool GetScriptText(const char* profile, int32_t action, CString& out);
    bool HasScript(const char* profile, int32_t action);

    // Runs the action in the evaluator: the context text (assignments) first,
    // with the four control variables set false, then the script into result
    // (may be null). False only when no evaluator is given; the record (may
    // be null) tells a missing script, an error and a default request apart.
    // A failed action's error text comes from the error-text action
    // (kEQActionNone: none), or the evaluator's error description when the
    // script itself failed to run. The context and the script run through
    // the evaluator's kept programs (compiled once per text and evaluator; a
    // script read anew after a change is a new text); the control flags are
    // read from their variables when nothing else could answer for them.
    bool RunAction(CEvaluate* evaluator, const char* profile, int32_t action, const char* context, CEvalValue* result,
                   EQActionResult* record, int32_t errorTextAction);
    // Typed results: the value starts as "", 0 or false and comes back as it
    // is when the action has no script. RunActionText also copies the text
    // (numbers with up to 8 decimals) into out.
    CString RunActionText(CString& out, CEvaluate* evaluator, const char* profile, int32_t action, const char* context,
                          EQActionResult* record, int32_t errorTextAction);
    int32_t RunActionInt(CEvaluate* evaluator, const char* profile, int32_t action, const char* context,
                         EQActionResult* record, int32_t errorTextAction);
    bool RunActionBool(CEvaluate* evaluator, const char* profile, int32_t action, const char* context,
                       EQActionResult* record, int32_t errorTextAction);

    // Number of cached entries (pairs read, with or without a script).
    int32_t GetCount() const;
    // The owner replaced its connection: lookups go through the new one
    // (null: lookups fail until the next). The scripts read stay cached.
    void SetDatabase(CDatabase* database);

private:
    std::vector<std::unique_ptr<EQProfileScriptEntry>> m_entries;
    CDatabase* m_database;
    CString m_logFileName;
    CString m_empty;
    // Guards the entries and the lookup query on the shared connection; a
    // lock of the cache's own, so that lookups do not stall log writers.
    mutable std::mutex m_lock;
};
