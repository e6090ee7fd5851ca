// CExchangeOUT: the unloader's core that every unloading run shares: the
// package file's lines, the data section's header with its period
// condition, the acknowledgement sections, packing the finished file,
// handing it to delivery, the final messages and the log entries (W304 and
// E304 into errorlog, "outex.log" and the exchange log table).
#pragma once

#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exchange/exchangerun.h"
#include "exchange/unloadsql.h"

class BzipBlockStream;
class CTable;
class PackageTextStream;
class SelectedRows;

// The text file name of an outgoing package: the file's extension replaced
// by "txt", or ".txt" appended when the file name has none.
CString OutgoingTextName(const CString& name);

class CExchangeOUT : public CExchangeRun {
    CG_DECLARE_DYNAMIC(CExchangeOUT)

public:
    // Reads the own branch code; the database is the caller's.
    CExchangeOUT(CDatabase* database, int jobId);
    ~CExchangeOUT() override;

    static const char* GetResultText(int code);

    // Result 0 stored and posted, and the log table checked: a name that is
    // no identifier ends the run with -4 before anything runs.
    bool BeginRun();
    // The package text file (created anew) and its log file "outex.log".
    bool OpenPackageFile(const char* fileName);
    // Closes the package file; a failure to write its last lines logs -5.
    void ClosePackageFile();

    bool MarkSection(const char* section);
    bool WriteItem(const char* key, const char* value, int condition = -1);
    bool WriteEmptyLine();
    // Lines made by AppendPackageLine, written as they are.
    bool WriteLines(const std::string& lines);
    // Writes TIME, SOURCE, DESTINATION, PERIOD, BASEVER, RULE_CODE and
    // RULE_NAME (when the rule has one) and gives the condition of the
    // period (empty: all rows). Period kinds: 0 all data, 1 from..to, 2
    // changes since the last acknowledged package. False, with nothing
    // written and the result -4, when a query fails or a date does not read.
    bool WriteRuleHeader(const char* branch, bool branchCopy, const char* ruleCode, int periodKind,
                         const char* dateFrom, const char* dateTo, CString& condition);
    bool WriteAcknowledgements(const char* branch);
    // Packs the text file into baseName with "zip" for its extension; the
    // packed name, or empty when a file did not open or bzip2 failed (the
    // code logged, the text file kept, the partial packed file removed).
    CString CompressPackage(const char* textFile, const char* baseName);
    bool DeliverPackage(const char* branch, const char* packedFile, bool allowMail);
    void FinishNotMailed(bool sent);
    void FinishSuccess();

    bool LogMessage(const char* text);
    bool LogError(int code, const char* detail);
    bool LogException(int code, const char* exceptionText);

    const CString& GetBranchCode() const { return m_branchCode; }

    // The unloaders' SQL helpers (unloadcatalog.cpp). A failing query logs
    // -4 with its error text and SQL and answers false.
    // The object's exchange variables: fields gets the schema's list
    // ("fieldcount", "field"), substitutions one record per variable (and
    // the code's unless kept), script the variables' statements.
    bool BuildVarScript(int objectType, const char* key1, const char* key2, const char* key3, CTable& fields,
                        ExchangeVarList& substitutions, CString& script, int inR, bool keepCode, int varIndex);
    // A table's columns ("name", "type", "typeid") but the excluded ones
    // (blank-separated) and those tfvlist marks 0 for inserts or updates.
    bool GetTableColumns(CTable& columns, const char* table, const char* excluded, const char* doccode,
                         const char* sprcode, bool insertFilter, bool updateFilter);
    bool HasColumn(long long objectId, const char* column);
    // Reads a query of the catalogue or the schema into table (its columns
    // as texts), once per run; a failing query logs -4.
    bool ReadCatalogQuery(const CString& sql, CTable& table);
    // The rows of a table, with the count posted as 1152.
    bool SelectRows(const char* table, const char* condition, CTable& rows);
    // The T-SQL literal of a column of the rows' current row, or its
    // substitution's expression.
    CString FormatColumnValue(const char* column, int typeClass, CTable& rows, const ExchangeVarList* substitutions);
    // The rule's objects: document kinds ("DOC") and directories ("SPR",
    // the 'sprmain' object always, with in_r 1), an extra condition ANDed.
    bool GetRuleDocuments(CTable& result, const char* ruleCode, const char* extraCondition);
    bool GetRuleDirectories(CTable& result, const char* ruleCode, const char* extraCondition);
    // Statement groups (unloadstatements.cpp); false when the package file
    // refused a line (-5 logged).
    // DELETE of every deleted item ("tname", "keyfld", "ic"), with progress.
    bool WriteDeletions(CTable& deleted);
    // Re-links the rows' folders on the branch by their global identities
    // (the directory's "header" and "code" from the list's current row).
    bool WriteSprmainParents(CTable& rows, CTable& directory);
    // A row in a folder, by the global identities of both as literals.
    struct FolderLink {
        CString mainic;
        CString maindb;
        CString parentIc;
        CString parentDb;
    };
    bool WriteSprmainParents(const std::vector<FolderLink>& links, CTable& directory);
    // Re-links tree items ('SFF' identities) under the given condition;
    // the rows' records first..last (all by default).
    bool WriteSpectreeParents(CTable& rows, int condition, int firstRow = 0, int lastRow = INT_MAX);

    // Directory unloading (unloaddirectory.cpp): the directory list's
    // current row (GetRuleDirectories) is selected with its global
    // identities, written as TABLE, NAME, the clearing request on a full
    // reload or f_clear, one transaction per row, the folders' re-linking,
    // with its linked tables, and the rows are then marked sent.
    bool UnloadDirectory(CTable& directory, const char* condition, const char* ruleCode, bool fullReload);
    // The rows are written as they are read; from is the selection's text
    // from its FROM to its condition (to count the rows and read their
    // identities when the driver does not tell or links need them), and
    // the rows in folders are gathered in folders.
    bool WriteDirectoryRows(SelectedRows& rows, const CString& from, CTable& directory, const char* ruleCode,
                            std::vector<FolderLink>& folders);
    // The fragment that sets a reference's exchange variable (the
    // references table's current row) at the level to the branch's key of
    // the row with the same global identity, or to the sent key when the
    // row has none; empty after a logged failure (-4).
    CString BuildReferenceScript(CTable& references, CTable& rows, int level);
    // One row of the references table, read once per object.
    struct ReferenceColumn {
        CString field;
        int typeClass = 0;
        CString scode;
        CString table;
        CString key;
        CString variable;
        CString searchKey;
    };
    static ReferenceColumn ReadReferenceColumn(CTable& references);
    // The fragment of the reference whose value (as a literal) is given.
    CString BuildReferenceFragment(const ReferenceColumn& reference, const CString& value, int level);
    // Linked tables (unloadlinked.cpp): the links the rule enables under
    // the parent object (exchange_table's parent) for the parent table
    // (trelations), a 'sprmain' link first, and their rows of the parent
    // row as statements of the level: ordinary rows inserted tied to the
    // branch's parent row, tree items (spectree) found by their 'SFF'
    // identities and placed in the branch's tree ('S75'); each row's own
    // links one level deeper. Level 32 is refused with -4 (a cycle of
    // exchange_table parents). False after a logged failure or a line the
    // package file refused.
    bool WriteLinkedTables(const char* parentTable, int parentRowIdentity, bool keyFlag, int level,
                           int parentObjectIdentity, int objectKind, const char* objectCode, const char* ruleCode);
    // One enabled link: trelations' rtname, f_code (f_code_avail), cond_ex
    // and replacements with the enabling exchange_table row's out_cond,
    // in_r, f_code and identity_column.
    struct Link {
        CString rtname;
        int codeAvail = 0;
        CString condition;
        CString replacements;
        CString outCond;
        int inR = 0;
        int fCode = 0;
        int identity = 0;
    };
    // The rows' records firstRow..lastRow are the parent row's linked rows.
    bool WriteLinkedRows(const char* parentTable, int objectKind, const char* objectCode, bool keyFlag, CTable& rows,
                         int firstRow, int lastRow, const Link& link, int level, const char* ruleCode);
    bool WriteTreeRows(const char* parentTable, int objectKind, const char* objectCode, bool keyFlag, CTable& rows,
                       int firstRow, int lastRow, const Link& link, int level, const char* ruleCode);
    // Gives the evaluator (when set) one variable per column of the list
    // ("name", "typeid") holding the rows' current value.
    void AssignRowVariables(CTable& columns, CTable& rows);
    void AssignRowVariables(CTable& columns, SelectedRows& rows);

    // The unloading runs (unloadrule.cpp). Each answers the packed package
    // name, or empty when it failed; the result target tells 1, -6 (written
    // but not delivered) or the error. A run that logged an error while
    // writing packs and delivers nothing.
    // By rule: the branch group's rule, or with branchCopy a copy of the
    // whole database; period modes 0 all, 1 from..to, 2 changes since the
    // last acknowledged package, 3 full reload.
    CString UnloadByRule(const char* branchCode, const char* fileName, bool branchCopy, int periodMode,
                         const char* periodFrom, const char* periodTo, const char* parameterScript, int sendFlag);
    CString UnloadByTemplate(const char* branchCode, const char* templateCode, const char* fileName,
                             const char* parameterScript, int sendFlag);
    CString UnloadBySql(const char* branchCode, const char* fileName, const char* sqlText, int sendFlag);
    // The body of a rule or template package into the open package file:
    // acknowledgements, header, TYPE "COMMAND", the directories, document
    // kinds and user messages. Closes the file when every object was written.
    bool UnloadRuleObjects(const char* branchCode, const char* objectSetCode, int periodMode, const char* periodFrom,
                           const char* periodTo, bool withAcknowledgements);

    // Document kinds (unloaddocuments.cpp): the posted documents of the
    // list's current kind, each replacing the branch's unposted copy; a
    // document posted at the branch is only named in the load's log.
    bool UnloadDocumentKind(CTable& kinds, const char* condition, const char* ruleCode, bool fullReload);
    bool WriteDocumentRows(CTable& rows, CTable& kinds, const char* ruleCode);
    // User messages (unloadmessages.cpp): inserted at the branch only when
    // it has none with the same identity.
    bool UnloadUserMessages(const char* condition, bool fullReload);
    bool WriteMessageRows(CTable& rows, const char* table);

    // Branch copy (unloadcopy.cpp): an "UPDATE" package of every table
    // described in tdesc, the branch's exclusion flags honoured.
    bool UnloadBranchCopy(const char* branch, int periodKind, const char* dateFrom, const char* dateTo);
    bool GetCopyTables(CTable& tables, const char* branch);
    bool WriteTableCopy(const char* name, const char* description, int periodKind, CTable& columns, CTable& rows);
    bool WriteTableRows(const char* name, CTable& columns, int periodKind, CTable& rows);

private:
    // The package text of a run, packed as it is written with no text file;
    // false (nothing logged) when no packing could be started.
    bool OpenPackageText();
    // Packs what was written to the packed text into baseName with "zip"
    // for its extension, as CompressPackage does a file.
    CString CompressPackageText(const char* baseName);
    // The steps that CompressPackage and CompressPackageText share: the
    // counters and message before packing, and the result after it.
    void BeginPacking(int64_t textSize);
    CString EndPacking(int result, const std::string& packed, const char* textFile);
    bool WriteBytes(const char* data, size_t n);
    // The outgoing text name and the package text opened (-1, -3): packed as
    // it is written, or (when no packing starts) in a temporary file, whose
    // name is then given.
    bool PreparePackage(const char* branch, const char* fileName, CString& textName, CString& tempName);
    // Packs the written file into the outgoing name and delivers it, unless
    // an error was logged while writing; the packed name or empty.
    CString PackAndDeliver(const char* branch, const CString& textName, const CString& tempName, int sendFlag);
    // Closes a package whose writing failed, and deletes its temporary file.
    void DropPackage(const CString& tempName);
    bool RunParameterScript(const char* script);

    // Global identities of referenced rows found in this run (maindb and
    // mainic, or none), by directory, table, key column and value.
    struct ReferenceIdentity {
        bool found = false;
        CString maindb;
        int mainic = 0;
    };
    std::map<std::string, ReferenceIdentity> m_referenceIdentities;
    // Reference fragments that depend on the referenced row alone, by its
    // identity, variable and level.
    std::unordered_map<std::string, CString> m_referenceFragments;
    // The enabled links of a parent table under a parent object, read once
    // per run (by table and object identity).
    std::map<std::string, std::vector<Link>> m_links;
    // The enabled links of a parent table under a parent object, read on
    // first use; null after a logged failure.
    const std::vector<Link>* LinksOf(const CString& parentTable, int parentObjectIdentity);
    // The linked rows of several parent rows read by one query: the rows,
    // grouped by parent row, and each parent row's first and last record
    // (last < first when it has none). One per parent table, parent object,
    // level and link, so that a deeper level never replaces the rows a
    // shallower one is walking.
    struct LinkBatch {
        std::unique_ptr<CTable> rows;
        std::unordered_map<int, std::pair<int, int>> ranges;
        CString order;  // the rows' order inside a parent row
    };
    std::map<std::string, LinkBatch> m_linkBatches;
    // What the rows of one link are written with, made once a run for each
    // link, parent table and level: the variable script with the level's
    // head, its references and substitutions, the rule's replacements and
    // the linked table's insert columns.
    struct LinkScript {
        std::unique_ptr<CTable> references;
        ExchangeVarList substitutions;
        ExchangeAssignmentList replacements;
        CString script;
        std::unique_ptr<CTable> insertList;
        bool columnsRead = false;
    };
    std::map<std::string, LinkScript> m_linkScripts;
    // The parent rows (identities, in the order they are written) whose
    // linked rows at a level are read together, by parent table, parent
    // object and level; replaced by each walk over parent rows. False after
    // a logged failure to read the links.
    struct LinkParents {
        std::vector<int> keys;
        std::unordered_map<int, size_t> positions;
    };
    std::map<std::string, LinkParents> m_linkParents;
    // Forgets the rows read ahead for the previous object and expects the
    // object's rows as the parents at level 1.
    bool BeginLinkedRows(const CString& table, int objectIdentity, CTable& rows);
    // The same with the object's rows given by their identities, in order.
    bool BeginLinkedRows(const CString& table, int objectIdentity, const std::vector<int>& identities);
    bool ExpectLinkParents(const CString& parentTable, int parentObjectIdentity, int level, CTable& rows, int firstRow,
                           int lastRow);
    bool ExpectLinkParents(const CString& parentTable, int parentObjectIdentity, int level,
                           const std::vector<int>& identities);
    // The batch holding the parent row's linked rows of one link, read
    // with the parent rows expected after it when it is not there yet.
    LinkBatch* ReadLinkedRows(const CString& parentTable, int parentRowIdentity, int parentObjectIdentity, int level,
                              size_t linkIndex, const Link& link);
    // Answers of the catalogue and the schema's variable lists, by their
    // query: they do not change during a run, and each document or linked
    // row would otherwise read them again.
    struct CatalogRows {
        std::vector<CString> names;
        std::vector<std::vector<CString>> rows;
    };
    std::map<std::string, CatalogRows> m_catalogQueries;
    CString m_branchCode;
    std::FILE* m_file = nullptr;
    std::string m_line;
    std::string m_statement;  // a linked row's statement, its room kept
    // The text packed while it is written, so that packing the finished
    // file only waits for its last blocks; dropped when a write fails.
    std::unique_ptr<BzipBlockStream> m_packing;
    std::string m_packingFor;
    std::string m_packingIdentity;  // of the text once it is closed
    // A run's text without a file: open while lines may be written.
    std::unique_ptr<PackageTextStream> m_text;
    bool m_textOpen = false;
};
