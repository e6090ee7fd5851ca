// CEvaluate: the evaluator of the expression language. One object holds
// what a script sees (variables, arrays, declared functions, the error
// state) and offers the entry operations through which the rest of the
// system evaluates texts. One thread uses an evaluator at a time; only the
// stop request may be set from another thread.
//
// The members are defined by subject: evaluate.cpp (entry operations,
// messages), interpreter.cpp (the token loop, built-in and function calls),
// names.cpp (name lookup and assignment), operators.cpp, statements.cpp.
// Its state is held in parts of their own types: the error state
// (errorstate.h), the data contexts (context_list.h), the named
// connections and QUERY's record set (named_connections.h), the debugger
// link (debuglink.h) and what built-in packages keep (packagestates.h:
// network connections, the file search, dBASE tables, THREAD's runs).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "core/value/evalvalue.h"
#include "script/compiler.h"
#include "script/context_list.h"
#include "script/debuglink.h"
#include "script/errorstate.h"
#include "script/named_connections.h"
#include "script/packagestates.h"
#include "script/runstatus.h"
#include "script/scriptfunction.h"
#include "script/userfunctions.h"
#include "script/valuestack.h"

class CErrorLog;
class CEvalProgram;
class CKeptPrograms;
class CVariableSlots;
class CEvalToken;
class CVariableDict;
class CArrayDict;
class CEvalArray;
class CEvalContext;
class CDataCursor;
class CDatabase;
class CRecordset;
class CDataConnection;
class CQueryWaitNotice;
class CEvalDebugSession;
class CDebugState;
class CDebugValueNode;
struct CEvalState;
class CConceptDirectory;
class CClassLibrary;
class CEvalObject;
struct CConcept;
struct CEvalView;

// The stack a script function call leaves for what runs inside it; the
// sanitizers' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr size_t kScriptCallStackReserve = 1024 * 1024;
#else
inline constexpr size_t kScriptCallStackReserve = 256 * 1024;
#endif

class CEvaluate : public CObject {
    CG_DECLARE_DYNAMIC(CEvaluate)

public:
    // Nested calls of script functions deeper than this, or with less than
    // kCallStackReserve bytes of the thread's stack left, end the run with a
    // message instead of exhausting the stack.
    static constexpr int32_t kMaxCallDepth = 2000;
    static constexpr size_t kCallStackReserve = kScriptCallStackReserve;

    // Null arguments are replaced by dictionaries the evaluator owns; given
    // ones stay the caller's.
    explicit CEvaluate(CVariableDict* globals = nullptr, CVariableDict* locals = nullptr, CArrayDict* arrays = nullptr);
    ~CEvaluate() override;
    CEvaluate(const CEvaluate&) = delete;
    CEvaluate& operator=(const CEvaluate&) = delete;

    // ---- entry operations ----
    // True when the text compiled and ran with a status other than 0; a
    // blank text returns true at once and leaves result untouched.
    bool Evaluate(const char* text, CEvalValue* result = nullptr, CEvalValue* object = nullptr);
    bool Execute(const char* text) { return Evaluate(text, nullptr, nullptr); }
    bool EvaluateTo(const char* text, CEvalValue** result, CEvalValue* object = nullptr);
    bool EvaluateBool(const char* text);
    CString EvaluateString(const char* text);
    int32_t EvaluateInt(const char* text);
    double EvaluateDouble(const char* text);
    bool EvaluateDate(const char* text, CDateTime* out);
    // Evaluate as a trial: with the error log detached (messages of the
    // evaluation are dropped) and outside any TRY (a failure or THROW is
    // only a false result). The log and the flag come back on every way out.
    bool EvaluateQuietly(const char* text, CEvalValue* result);
    // Evaluate for texts run again and again: the program compiled on a
    // text's first run is kept by the evaluator (script/keptprograms.h) and
    // run again, with the same results, messages and error variables as
    // Evaluate. A text that fails to compile is not kept.
    bool EvaluateKept(const char* text, CEvalValue* result = nullptr);
    // EvaluateBool through the kept programs.
    bool EvaluateKeptBool(const char* text);
    // EvaluateKeptBool of a text that is one variable name (a flag a script
    // leaves for its caller): read straight from the variable when nothing
    // that comes before the variables could answer for the name (the object
    // cursor, a current data context; a debugger steps through the run),
    // else run as the text.
    bool EvaluateVariableBool(const char* name);
    // Number of programs kept now.
    size_t GetKeptProgramCount() const;
    // Compiles text into a program the caller owns; on failure the error
    // is reported (its key, position and the text at the position) and
    // false returned.
    bool Compile(const char* text, CEvalProgram* program);
    // Compile without reporting: a text that fails is then run by Evaluate,
    // which reports its error as always (EvaluateKept does the same).
    bool TryCompile(const char* text, CEvalProgram* program);
    // Runs a compiled program with the same saving and restoring as
    // Evaluate; false for no program or a run that ends with status 0.
    bool RunProgram(CEvalValue* result, CEvalProgram* program, const char* text);
    // RunProgram for a condition: the truth of its value as
    // EvaluateKeptBool takes it (a logical, or a number other than 0).
    bool RunProgramBool(CEvalProgram* program, const char* text);

    // ---- stop request (set by another thread; the owner clears it) ----
    void RequestStop() { m_stopRequest.store(true, std::memory_order_relaxed); }
    void ClearStop() { m_stopRequest.store(false, std::memory_order_relaxed); }
    bool IsStopRequested() const { return m_stopRequest.load(std::memory_order_relaxed); }

    // ---- messages ----
    // Attaches a log the evaluator does not own (an owned one is deleted).
    CErrorLog* SetErrorLog(CErrorLog* log);
    // Creates an owned log when none is attached.
    bool EnsureErrorLog();
    CErrorLog* GetErrorLog() const { return m_errors.Log(); }
    // Files one message. Unless raw, the position in source becomes the
    // text " (строка L, символ C)" and message is the argument of the
    // catalogue text; raw messages carry message and detail as they are.
    // Sets _ERRORCODE, _ERRORKEY and the description variable.
    void ReportError(const char* code, bool raw, int32_t position, const char* message, const char* detail,
                     const char* source);
    // ReportError at the token's position (the current token's when null)
    // in the current text.
    void ReportErrorAt(const char* code, bool raw, const char* message, const CEvalToken* token);
    // " (строка L, символ C)" of a position in source (blanks at the
    // position are passed over).
    static CString FormatPosition(const char* source, int32_t position);
    // Notes a message key and token that Evaluate reports when the run
    // fails; returns false.
    bool SetPendingError(const char* key, const CEvalToken* token);
    // Resets the error variables (see CallBuiltin: before a built-in runs
    // the reset is only noted, and made when anything might read or change
    // them).
    void ResetErrorVariables();
    // Makes a reset that was only noted.
    void FlushErrorReset()
    {
        if (m_errors.resetPending)
            FlushErrorResetSlow();
    }
    void SetErrorVariables(int32_t code, const char* key, const char* description);

    // ---- variables ----
    bool SetVariable(const char* name, const CEvalValue* value, CEvalToken* token = nullptr);
    bool GetVariable(const char* name, CEvalValue* out, CEvalToken* token = nullptr);
    bool SetVariableInt(const char* name, int32_t n);
    bool SetVariableText(const char* name, const char* text);
    bool SetVariableDouble(const char* name, double x);
    bool SetVariableBool(const char* name, bool flag);
    bool SetVariableDate(const char* name, uint32_t date, int32_t ms);
    // Runs the query (on the evaluator's connection when database is null)
    // and sets one variable per column, named after the column, to the
    // first row's value. False, with error E004, when the query fails or
    // there is no connection.
    bool SetVariablesFromQuery(const char* sql, CDatabase* database = nullptr);
    // Deletes the name from the current and the global variables; true.
    bool RemoveVariable(const char* name);
    // The current object's property, then current, then global variables.
    CEvalValue* LookupVariable(const char* name);
    // The value a name denotes (see names.cpp), or null.
    CEvalValue* FindVariable(const char* name, CEvalToken* token, bool* isProperty, bool* isTemporary,
                             bool forAssignment, int32_t* indexCount);
    CEvalArray* FindArray(const char* name);
    // "[1]NAME" with its index on the value stack: pops the index into
    // index and gives the array (made with index + 1 elements when absent,
    // cached in the token); null for another form or index count, no
    // index, a negative one or a failed creation.
    CEvalArray* PopIndexedArray(const char* name, CEvalToken* token, int32_t* index);
    CVariableDict* GetGlobals() const { return m_globals; }
    CVariableDict* GetLocals() const { return m_locals; }
    CArrayDict* GetArrays() const { return m_arrays; }
    // Replaces the current variables and arrays by empty dictionaries.
    void ResetVariables();
    // Tells the token caches that variables, arrays or functions went away:
    // a generation never used before (CCurrentTableScope may put an
    // earlier one back).
    void InvalidateCaches() { m_generation = ++m_generationsMade; }
    // The generation the token caches follow now.
    uint32_t CacheGeneration() const { return m_generation; }

    // ---- built-ins ----
    bool CallBuiltin(int32_t id, int32_t argCount, CEvalValue** slot, const char* name);
    // The token that takes the value a call token leaves: the first token
    // after it that pops more values than were pushed since (an operator,
    // a call, an element) or a statement token; null when the statement
    // or program ends first.
    static const CEvalToken* ValueTaker(CEvalProgram* program, const CEvalToken* token);
    // A built-in call's empty value (it has none), taken by taker (see
    // ValueTaker): false, with F004 at the operator, when an operator other than "=" takes it (one operand
    // short); else whether to push it (a call, element, assignment or
    // statement takes it as the empty value; a call that ends its statement
    // leaves nothing).
    bool PushNoValue(const CEvalToken* taker, bool& push);
    bool PopArgument(CEvalValue** out);
    CEvalValue* AllocTemporary();
    // The whole amount in words (рубль/рубля/рублей), then the fraction.
    static CString FormatRubleAmount(double amount, int fractionDigits);

    // ---- data: object cursor, contexts, database (names.cpp, context_list.cpp,
    // concept_query.cpp, sqlblock.cpp, walkthrough.cpp) ----
    // The object cursor: the fields of its current row read as plain names
    // and as ALIAS.FIELD with its alias. Not owned; null removes it.
    void SetObjectCursor(CDataCursor* cursor, const char* alias);
    // The current table of a control's expressions: makes `table` (null:
    // none) the object cursor under `alias` and answers the cursor it
    // replaces, its alias going to *previousAlias when asked. The pair
    // answered, given back, restores the evaluator as it was.
    CDataCursor* ExchangeCurrentTable(CDataCursor* table, const char* alias = nullptr,
                                      CString* previousAlias = nullptr);
    // Index of the first context of that name (ignoring case), else -1.
    int32_t FindContext(const char* name) const;
    // A blank name makes no context current; false for an unknown name.
    bool SelectContext(const char* name);
    // The named context (blank: the current one) or null; the cursor number
    // is -1 (the newest cursor).
    CEvalContext* GetContext(const char* name, int32_t* cursorNumber);
    CEvalContext* GetContextAt(int32_t index) const;
    // Finds or creates the context and runs the query into a new cursor
    // ("LOCAL: fields" makes an empty in-memory table); the context index,
    // or -1 when the query failed.
    int32_t AddContext(const char* name, const char* query, CDatabase* database, int32_t* cursorNumber);
    // The new cursor's number, or -1 after E004.
    int32_t QueryIntoContext(int32_t index, const char* query, CDatabase* database);
    // Deletes the named context (null: the current one).
    bool RemoveContext(const char* name);
    // Cursors of a named context (null or blank: the current one), for the
    // host's entry points (context_cursors.cpp). Removing answers 1 when a
    // cursor went, else 0; nothing happens without the context.
    int32_t RemoveCursor(int32_t cursorNumber, const char* contextName);
    int32_t RemoveAllCursors(const char* contextName);
    // Moves the cursor n records; false without the context, the cursor or
    // its open table.
    bool SkipInContext(int32_t cursorNumber, int32_t n, const char* contextName);
    // True without the context; else the cursor's end of data (true for an
    // absent cursor).
    bool IsEofInContext(int32_t cursorNumber, const char* contextName);
    // True without the context; else the cursor's IsBof.
    bool IsBofInContext(int32_t cursorNumber, const char* contextName);
    // 0 without the context; else the cursor's record count (0 for an
    // absent cursor or one without an open table).
    int32_t GetRecordCountInContext(int32_t cursorNumber, const char* contextName);
    // The database of a connection number (-1, a number outside the list or
    // an emptied slot: the main one).
    CDatabase* GetConnectionDatabase(int32_t index) const;
    // The database of the current connection number.
    CDatabase* CurrentDatabase() const { return GetConnectionDatabase(m_connections.current); }

    // ---- named connections (named_connections.cpp) ----
    // Opens a connection named in blankovar_connections of the main
    // database, or, for a name not listed there, with the text as its
    // connect string (never prompting); its number, or -1.
    int32_t OpenNamedConnection(const char* nameOrConnect);
    // Makes the connection current (a number outside the list: the main
    // database); the previous current number.
    int32_t SelectConnection(int32_t number);
    // Deletes the connection and empties its slot (numbers are never
    // reused); breaking the current one selects the default connection.
    void BreakConnection(int32_t number);
    // A number identifying the database a connection number resolves to,
    // the same while it lives; 0 when there is none.
    int32_t GetConnectionId(int32_t number);
    int32_t GetConnectionCount() const { return m_connections.Count(); }
    // Deletes every named connection and empties the list (QUERY's record
    // set first when it runs on one of them).
    void DropNamedConnections();
    // Runs the SQL on the database (a blank text: reads the row the last
    // query fetched) and reads the named column (blank: the first) of the
    // first row; a statement without rows gives the empty value. False with
    // the error text on failure.
    bool QueryValue(const char* sql, const char* field, CDatabase* database, CEvalValue* out, CString* error);
    // Branch query into a context through the data connection (null: the
    // evaluator's own): the context index, or -1.
    int32_t AddBranchContext(const char* name, const char* sql, const char* finalSql, const char* targetTable,
                             bool flag, CDataConnection* connection, const char* branchList);
    // Value of the first row's column (empty name: the first column) of a
    // query; a failed query leaves logical false after E004 and returns true.
    // rowRead, when given, tells whether a row was read.
    bool QueryConceptValue(const char* sql, const char* field, CEvalValue** slot, CDatabase* database,
                           bool* rowRead = nullptr);
    // Replaces @@NAME and @NAME in a query by the values of the names.
    bool SubstituteQueryParameters(CString& query);
    // ---- concepts, constants and views (concept_lookup.cpp, views.cpp) ----
    // The concept directory over the main database (made on first use).
    CConceptDirectory& Concepts();
    // A name that is no field or variable as a concept or constant: 1 read
    // into the slot, 0 failed (reported), -1 no such concept.
    int32_t ResolveConcept(int32_t contextIndex, const char* name, CEvalValue** slot);
    // The default value of a concept into the slot, with W002.
    bool ConceptDefaultValue(const CConcept& record, CEvalValue** slot);
    // Periodic constants are read again on their next use (CONSTANTSDATE).
    void MarkConstantsForReload();
    // The view of that name already opened or loaded, or null.
    CEvalView* FindView(const char* name) const;
    // The view of that name, read from spr_v000 when not yet known; a view
    // the table does not hold is not kept.
    CEvalView* FindOrLoadView(const char* name);
    // Opens a view into the context of that name (null: the view's name),
    // or runs it again into the cursor it filled first; true when a cursor
    // was filled.
    bool OpenView(const char* viewName, const char* contextName);
    // Runs the query again into the numbered cursor of the named context
    // (null: the current one); E004 on failure, W001 for no rows.
    bool RequeryViewCursor(int32_t cursorNumber, const char* sql, CDatabase* database, const char* contextName);
    std::vector<std::unique_ptr<CEvalView>> m_views;

    // ---- script classes and instances (classes.cpp, instances.cpp) ----
    // The class library over the main database (made on first use).
    CClassLibrary& Classes();
    // An instance of the class of that name built with the arguments on
    // the stack: 1 made, 0 its constructor failed, -1 no such class.
    int32_t NewClassInstance(const char* name, int32_t argCount, CEvalValue** slot);
    // Runs the class's constructor (the instance set up first) and its
    // main query.
    bool ConstructInstance(CEvalObject* object, int32_t argCount, int32_t depth);
    int32_t RunConstructor(CEvalObject* object, CScriptFunction* constructor, int32_t argCount, CEvalValue* result,
                           int32_t depth);
    // OBJECT.MEMBER of an instance: 1 done, 0 the path names no instance,
    // -1 the instance has no such member or the call failed.
    int32_t CallInstanceMember(const char* path, int32_t argCount, CEvalValue** slot);
    // The same for the instance owner that a path led to.
    int32_t CallInstanceMemberOf(const CEvalValue& owner, const char* member, int32_t argCount, CEvalValue** slot);
    int32_t ReadInstanceMember(const char* path, CEvalValue* out);
    int32_t WriteInstanceMember(const char* path, const CEvalValue* value);
    // A property of the current object (an instance), or null.
    CEvalValue* CurrentObjectMember(const char* name);
    // Installs other current variables; the previous ones.
    CVariableDict* SwapLocals(CVariableDict* locals);
    // Installs a current variables (arrays) dictionary: an owned current
    // one is deleted when deleteOld is set, else handed to whoever read it
    // (with its mark from LocalsOwned/ArraysOwned); the given one becomes
    // current with the owned mark, null a new empty one the evaluator owns.
    void SetVariables(CVariableDict* variables, bool owned, bool deleteOld);
    void SetArrays(CArrayDict* arrays, bool owned, bool deleteOld);
    bool LocalsOwned() const { return m_ownLocals != nullptr; }
    bool ArraysOwned() const { return m_ownArrays != nullptr; }
    // The user function of that name run with the arguments (args[0] the
    // first) into out; E002 with the name quoted when there is none.
    bool CallFunctionByName(const char* name, CEvalValue* const* args, int32_t argCount, CEvalValue* out);
    // An error code and its text kept for the owner (the automation
    // objects' error state); the evaluator does not report it. False, for
    // a caller that fails with it.
    bool SetSystemError(int32_t code, const char* text);
    int32_t GetSystemErrorCode() const { return m_systemErrorCode; }
    const CString& GetSystemErrorText() const { return m_systemErrorText; }
    // Compiles a function's body kept as text; false after the compiler's
    // message (the body stays absent).
    bool CompileFunctionBody(CScriptFunction* function);
    std::unique_ptr<CClassLibrary> m_classLibrary;  // made on first use

    // The instances of script classes made by this evaluator (not owned:
    // each one leaves the list when it ends).
    void RegisterInstance(CEvalObject* object, bool add);
    // Detaches every instance still alive: cycles of instances end, and
    // instances held elsewhere no longer point at this evaluator.
    void ReleaseInstances();
    std::mutex m_instanceLock;
    std::unordered_set<CEvalObject*> m_instances;
    bool m_memberFound = false;  // the last lookup found an instance's member

    // 1 read, 0 no object along the path, -1 the object failed (reported).
    int32_t ReadObjectMember(const char* name, CEvalValue** slot);
    // ---- members of a value on the stack (result_members.cpp) ----
    // A member token (kTokMember): the member of the object under its
    // arguments read, called or indexed into slot, the object taken off;
    // false after a message when the value is no object or the member
    // fails.
    bool ExecMember(CEvalToken* token, CEvalValue** slot);
    // The text a member target pushes: ".NAME", or "[n].NAME" with n index
    // values above the object.
    static bool PushMemberTarget(const CEvalToken* token, CEvalValue* slot);
    static bool IsMemberTarget(const char* target);
    // Writes value into the member target (id kOpAssign) or changes it by
    // the compound operator id, the new value into stored when given; the
    // indexes and the object taken off. False after a message when the
    // object cannot be reached or refuses.
    bool StoreMemberTarget(int32_t id, const char* target, const CEvalValue& value, CEvalValue* stored,
                           CEvalToken* token);
    // 0: the path leads to no object; 1: to an instance; 2: to an automation
    // object; -1: a property along the path failed (E013 reported). The
    // object goes to out, the last part to member.
    int32_t ResolveObjectPath(const char* path, CEvalValue* out, CString* member, int32_t argCount);
    // A copy of the variable (an @NAME: of NAME, marked by reference).
    bool LookupVariable(const char* name, CEvalValue* out, CEvalToken* token);
    // The SQL block statement: a run status.
    int32_t ExecSqlBlock(CEvalProgram* program, CEvalToken* token);
    // A statement in walk-through mode (set while a debugger re-runs an
    // edited text): each of its parts runs once, whatever the conditions
    // and results, values discarded, failures passed over.
    int32_t ExecWalkThrough(int32_t id, CEvalProgram* program, CEvalToken* token);

    // Runs every program token by token (for comparisons in the tests).
    bool m_tokensOnly = false;
    // The data contexts and the object cursor (context_list.h).
    CEvalContextList m_contexts;
    // The main database, given by the owner; not owned.
    CDatabase* m_database = nullptr;
    // The connections scripts opened, the current number and QUERY's record
    // set (named_connections.h).
    CEvalConnectionList m_connections;
    // Shows ADDCONTEXT's wait message (script/waitnotice.h); installed by a
    // program with windows.
    std::unique_ptr<CQueryWaitNotice> m_waitNotice;
    bool m_walkThrough = false;

    // ---- the debugger link (debuglink.h, script/debugger/) ----
    CEvalDebugLink m_debug;
    // Switches stops off or on (only with a session); the previous flag.
    bool SetDebugging(bool on);
    // Installs a session (deleting any other) and switches stops on.
    void AttachDebugger(std::unique_ptr<CEvalDebugSession> session);
    // Deletes the session and switches stops off.
    void DetachDebugger();
    // Before each token of a run under a session: whether and how long to
    // wait for the debugger. True after any wait.
    bool CheckDebugStop(CEvalProgram* program, CEvalToken* token);
    // Stops at the line when the session's state stops and the client took
    // it: sends the position and waits until the debugger answers.
    bool WaitForDebugger(int32_t line);
    // The value tree of a name for the debugger.
    void BuildDebugValueTree(const char* name, CDebugValueNode& node);

    // ---- translation into SQL (sqltranslate.cpp) ----
    // The last statement of text as a T-SQL expression (the statements
    // before it run first, for their effects); field concepts are written
    // with the alias. False with out unchanged when something has no SQL
    // form; a blank text gives "" and true. Nothing is reported.
    bool TranslateToSql(const char* text, const char* alias, CString& out);
    // The same, with the SQL precedence of the result's top operator
    // (sqltranslate.cpp's levels) for a caller that embeds it.
    bool TranslateToSqlRanked(const char* text, const char* alias, CString& out, int32_t* rank);
    const CString& GetTranslationAlias() const { return m_translationAlias; }
    CString m_translationAlias;

    // ---- saved states (evalstate.cpp) ----
    // Saves the contexts (unless kept), the variables and the arrays and
    // leaves the evaluator without them; globals stay. False only when
    // memory fails.
    bool PushState(bool keepContexts);
    // Deletes what was made since the save and brings the saved state back
    // (the contexts unless kept); false with no saved state.
    bool PopState(bool keepContexts);
    int32_t GetSavedStateCount() const { return static_cast<int32_t>(m_states.size()); }

    // ---- interpreter (interpreter.cpp) ----
    // Runs a program: as the tree of nodes it compiles to (evaltree*.cpp),
    // or token by token when it does not compile to one, when a start token
    // is given and in walk-through mode.
    int32_t Run(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache, bool countsFrame);
    // A condition part: 1 holds, 0 does not, -1 failed or a value of the
    // wrong type; ConditionHolds decides for a condition's value.
    int CheckCondition(CEvalProgram* condition, bool keepCache);
    static int ConditionHolds(const CEvalValue& value);
    bool ExecName(const char* name, CEvalValue** slot, CEvalToken* token);
    // fieldsSearched: the caller found no field of the name in the object
    // cursor already (its fields are not searched again).
    bool ResolveName(int32_t contextIndex, const char* name, CEvalValue** slot, CEvalToken* token,
                     bool fieldsSearched = false);
    bool ExecUserFunctionCall(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token);
    // The same call with its arguments given (args[0] the first) instead
    // of on the value stack, which is as it was after the call.
    bool CallUserFunctionWith(const char* name, CEvalValue* const* args, int32_t argCount, CEvalValue** slot,
                              CEvalToken* token);
    // Writes the arguments of a call straight into the values that take
    // them: params[0] to params[count - 1], the last first, each value
    // holding whatever it held before (a text of an earlier call, say).
    class CArgumentWriter {
    public:
        virtual void Write(CEvalValue* const* params, int32_t count) = 0;

    protected:
        ~CArgumentWriter() = default;
    };
    // A call made again and again from code (a parser's events): a script
    // function the token found before gets its arguments written straight
    // into its parameters, with no copies; anything else is called with
    // them written into the caller's values (spare, argCount of them).
    bool CallUserFunctionWriting(const char* name, CArgumentWriter& writer, CEvalValue* const* spare, int32_t argCount,
                                 CEvalValue** slot, CEvalToken* token);
    // The script function a call token found, while no function was
    // replaced since and functions are not read at every call; else null.
    CScriptFunction* CachedUserFunction(const CEvalToken* token) const;
    CScriptFunction* FindScriptFunction(const char* name) const;
    // A function declared in a script, else one of the database
    // (userfunctions.cpp), its body compiled; null when there is none.
    CScriptFunction* FindUserFunction(const char* name);
    // The generation call tokens compare the function they hold with.
    uint32_t FunctionGeneration() const { return m_functionLibrary.GetGeneration(); }
    CUserFunctionLibrary m_functionLibrary;

    // ---- operators (operators.cpp) ----
    bool ApplyOperator(int32_t id, int32_t argCount, CEvalValue** slot, CEvalToken* token);
    // A compound assignment's change of its target (id 17-20, 28-30).
    static void ApplyCompound(int32_t id, CEvalValue* target, const CEvalValue& value);

    // ---- statements (statements.cpp) ----
    int32_t ExecKeyword(int32_t id, CEvalProgram* program, CEvalToken* token);
    bool ExecArrayElement(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token);
    bool PushArrayElementName(const char* name, int32_t argCount, CEvalValue** slot, CEvalToken* token);

    CEvalCompiler m_compiler;
    CValueStack m_stack;
    CValuePool m_pool;
    const char* m_currentText = nullptr;  // not owned
    CEvalToken* m_currentToken = nullptr;
    CEvalProgram* m_currentProgram = nullptr;
    CEvalValue* m_currentObject = nullptr;  // not owned
    bool m_inEvaluation = false;
    bool m_reloadFunctions = false;
    // Messages, the failure a run noted, THROW's value, the TRY flag
    // (errorstate.h).
    CEvalErrorState m_errors;

    // ---- state kept by built-ins ----
    CDateTime m_constantsDate;  // the date periodic constants are evaluated on (CONSTANTSDATE)
    std::unique_ptr<CConceptDirectory> m_conceptDirectory;  // made on first use
    int32_t m_conceptDepth = 0;                             // field concepts being resolved
    // What built-in packages keep between calls (packagestates.h), made on
    // each package's first use and destroyed before the rest of the
    // evaluator.
    template <class T>
    T& PackageState()
    {
        return m_packages.Get<T>();
    }
    // PackageState, null when memory runs out.
    template <class T>
    T* TryPackageState()
    {
        return m_packages.TryGet<T>();
    }

private:
    friend class CCurrentTableScope;
    friend class CRunScope;
    friend class CTreeRunner;
    friend class CVariableSlots;

    int32_t ExecIf(CEvalProgram* program, CEvalToken* token);
    int32_t ExecWhile(CEvalProgram* program, CEvalToken* token);
    int32_t ExecFor(CEvalProgram* program, CEvalToken* token);
    int32_t ExecTry(CEvalProgram* program, CEvalToken* token);
    int32_t ExecThrow(CEvalProgram* program, CEvalToken* token);
    int32_t ExecBreakContinue(CEvalProgram* program, CEvalToken* token, int32_t status);
    int32_t ExecReturn(CEvalProgram* program, CEvalToken* token);
    int32_t ExecPublic(CEvalProgram* program, CEvalToken* token);
    int32_t ExecFunctionDecl(CEvalProgram* program, CEvalToken* token);
    int32_t ExecBreakpoint(CEvalProgram* program, CEvalToken* token);
    // Debugger hooks of the run loop (script/debugger/evaldebug.cpp). Before
    // a token: kRunNormal runs it, kDebugSkip passes over it, another
    // status ends the run. After a failed token: kDebugSkip goes on with the
    // loop, kRunNormal lets the failure end the run.
    static constexpr int32_t kDebugSkip = -1;
    int32_t DebugBeforeToken(CEvalProgram* program, int32_t stackTop);
    int32_t DebugAfterFailure(CEvalProgram* program, CEvalToken* token, int32_t stackTop);
    // A run under a session: counts the debugger frame and runs token by
    // token.
    int32_t RunDebugged(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache, bool countsFrame);
    // An entry operation's run under a session: the module's debug
    // information, the end-of-run position and the re-runs of a new text
    // the debugger sends.
    int32_t RunDebuggedEntry(CEvalValue* result, CEvalProgram* program, const char* text, bool mayRerun);
    // Sends an error report (kind 22) for a message filed while debugging.
    void ReportErrorToDebugger(const char* description);
    // Run token by token, and its loop from the program's current token
    // within a run already set up (the tree runner goes on here when a
    // value it expected does not come).
    int32_t RunTokens(CEvalValue* result, CEvalProgram* program, int32_t start, bool keepCache);
    int32_t RunTokenLoop(CEvalProgram* program, int32_t stackTop);
    // RunProgram for calls of script functions: the same saving and
    // restoring, the status returned instead of thrown.
    int32_t RunBody(CEvalValue* result, CEvalProgram* program, const char* text);
    void FlushErrorResetSlow();
    // The end of an entry operation: true for a run that did not fail; a
    // raise or stop leaves as a CScriptUnwind (script/unwind.h).
    bool EndEntry(int32_t status);
    // A reset noted in a call whose own variables (scope, the current
    // variables, holding none of the error variables' names) go now: made
    // for the error variables outside them; those it would make in them
    // are not made.
    void FlushErrorResetLeaving(const CVariableDict& scope);
    // True when a reset made now would write every error variable into the
    // current variables (no object's member, no global of those names, no
    // debugger to show them): a call of a function with a scope of its own
    // may then leave the caller's reset pending until the call ends.
    bool ErrorResetStaysLocal() const;
    // Takes back a caller's reset left pending through a call: pending
    // again when it still stays local, else written into the current
    // variables as it would have been before the call.
    void TakeBackErrorReset();

    bool OpAddSub(bool add, int32_t argCount, CEvalValue** slot, CEvalToken* token);
    bool OpMulDiv(bool multiply, int32_t argCount, CEvalValue** slot, CEvalToken* token);
    bool OpMod(int32_t argCount, CEvalValue** slot, CEvalToken* token);
    bool OpCompare(int32_t id, int32_t argCount, CEvalValue** slot, CEvalToken* token);
    bool OpBitwise(int32_t id, int32_t argCount, CEvalValue** slot, CEvalToken* token);
    bool OpAssign(CEvalToken* token);
    // Assigns through the token's cached variable or array (plain names
    // and "[1]NAME"); false, with nothing done, when SetVariable must.
    bool AssignCached(const char* name, const CEvalValue* value, CEvalToken* token);
    // _RELOADFUNCTIONS or _ВСЕГДАЗАГРУЖАТЬФУНКЦИИ, in any letter case:
    // SetVariable notes what is assigned to them.
    static bool IsReloadFlagName(const char* name);
    bool processSetPlusMinusMultDiv(int32_t id, CEvalToken* token);
    // A compound assignment to OBJECT.MEMBER (an instance's member or an
    // automation object's property): the member is read, changed and
    // written back. -1 when the name is no object path.
    int32_t ChangeObjectMember(const char* name, int32_t id, const CEvalValue& value, CEvalToken* token);
    bool OpIncrement(bool increment, CEvalValue** slot, CEvalToken* token);
    // The value an assignment-like operator changes: a variable, or an
    // array element; an element of a compact array is changed in a copy
    // that CommitTarget writes back.
    struct CEvalTarget {
        CEvalValue* place = nullptr;
        bool isTemporary = false;  // place is a temporary to delete
        CEvalArray* compact = nullptr;
        int32_t index = 0;
        CEvalValue copy;
    };
    // Finds the target; false after E001.
    bool FindTarget(const CEvalValue* name, CEvalToken* token, CEvalTarget& target);
    // After the change: the copy back into its array, a temporary freed.
    bool CommitTarget(CEvalTarget& target, CEvalToken* token);

    // A call of a script function with its arguments on the value stack.
    int32_t CallScriptFunction(CScriptFunction* function, int32_t argCount, CEvalValue* result);
    // The same call with its arguments given (args[0] the first).
    int32_t CallScriptFunction(CScriptFunction* function, CEvalValue* const* args, int32_t argCount,
                               CEvalValue* result);
    // E009 when the recursion is too deep, E003 when more arguments come
    // than the function has parameters or than there are (available).
    bool CanCallScriptFunction(const CScriptFunction* function, int32_t argCount, int32_t available);
    // The call once its arguments are known: its scope, its parameters,
    // its body's run and the by-reference arguments written back.
    // With a writer instead of args, the writer sets the parameters (the
    // function has a scope of its own).
    int32_t EnterScriptFunction(CScriptFunction* function, CEvalValue* const* args, int32_t argCount,
                                CEvalValue* result, CArgumentWriter* writer = nullptr);
    // Cuts the value stack back to count values.
    void CutStack(int32_t count);
    // Clears the root program's token caches when variables went away.
    void CheckCacheGeneration();
    // Whether the caches a program's last run left were filled under what
    // holds now: this evaluator with the same dictionaries, no dictionary
    // changed since, the same cache generation, and no data context or
    // object cursor whose fields could take a name over.
    bool CachesStillValid(const CEvalProgram* program) const;
    // Records what holds now as what the program's caches are filled under.
    void RecordCacheKey(CEvalProgram* program) const;

    CVariableDict* m_globals = nullptr;
    CVariableDict* m_locals = nullptr;
    CArrayDict* m_arrays = nullptr;
    // The dictionaries the evaluator made for null arguments.
    std::unique_ptr<CVariableDict> m_ownGlobals;
    std::unique_ptr<CVariableDict> m_ownLocals;
    std::unique_ptr<CArrayDict> m_ownArrays;
    int32_t m_systemErrorCode = 0;
    CString m_systemErrorText;

    std::vector<std::unique_ptr<CEvalState>> m_states;  // the last saved on top
    CScriptFunctionList m_functions;                    // declared with FUNCTION
    std::unique_ptr<CKeptPrograms> m_keptPrograms;      // made on the first EvaluateKept

    std::unique_ptr<CVariableSlots> m_flagSlots;  // the names EvaluateVariableBool read
    int32_t m_callDepth = 0;
    // Calls run by the general road because a lean run gave one back:
    // no lean runs below them.
    int32_t m_leanOff = 0;

    std::atomic<bool> m_stopRequest{false};

    // Token caches: the program whose caches the running evaluation owns,
    // and the generation of variables it last saw.
    CEvalProgram* m_rootProgram = nullptr;
    uint32_t m_generation = 0;
    uint32_t m_generationsMade = 0;  // the last generation handed out
    uint32_t m_rootGeneration = 0;

    CEvalPackageStates m_packages;
};
