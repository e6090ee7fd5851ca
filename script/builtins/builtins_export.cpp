// GETJSON and GETXML: the rows of data contexts as a JSON or XML text,
// each argument a description of one group (a query or an existing
// context, its tags, its master); later groups nest inside the rows of
// the group they name as master, and an XML group may repeat itself
// recursively (a tree of any depth up to level 100).
#include <string>
#include <vector>

#include "core/base/process.h"
#include "core/formats/json.h"
#include "core/formats/xml_write.h"
#include "core/text/textutil.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/context_export.h"
#include "script/builtins/export_node.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"
#include "script/waitnotice.h"

namespace {

// Turns rows of data contexts into one text by recursion over an array of group descriptions.
// RunExport collects the descriptions and starts a CContextExport, directly for JSON and through
// ExportContextsAsXml for XML. Each JsonGroup or XmlGroup call takes the first description it is
// given, lets Prepare find or create the context, and appends its rows to the shared m_out, trying
// the remaining descriptions inside each row. A group that passed Prepare must reach Finish, which
// handles the removal of contexts made from a query.
bool funcGETXML(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcGETJSON(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

constexpr BuiltinRow kExportRows[] = {
    {106, funcGETXML},
    {107, funcGETJSON},
};

// The limit is inclusive: level 100 is still written and level 101 writes nothing. It ends a
// recursion whose condition stays true.
constexpr int32_t kMaxLevel = 100;

CString Tabs(int32_t n)
{
    CString text;
    for (int32_t i = 0; i < n; ++i)
        text += '\t';
    return text;
}

CString Upper(const char* text)
{
    return CString(text).Upper();
}

// "$$РЕКУРСИЯ$$"/"$$RECURSION$$" become the level (empty at 0),
// "$$ПРЕДРЕКУРСИЯ$$"/"$$PREVRECURSION$$" the level before (empty below 2).
CString ReplaceLevels(const CString& text, int32_t level)
{
    // At level 3 the current level is "3" and the previous one "2"; at level 1 they are "1" and
    // empty; at level 0 both are empty.
    const CString current = level > 0 ? IntToString(level) : CString();
    const CString previous = level > 1 ? IntToString(level - 1) : CString();
    CString result = text;
    result = result.Replace("$$ПРЕДРЕКУРСИЯ$$", previous, 1, 0);
    result = result.Replace("$$PREVRECURSION$$", previous, 1, 0);
    result = result.Replace("$$РЕКУРСИЯ$$", current, 1, 0);
    return result.Replace("$$RECURSION$$", current, 1, 0);
}

// One exporter serves one call. It keeps a reference to the evaluator, which must outlive it, and
// callers take the text from m_out once the outermost group has returned.
class CContextExport {
public:
    CContextExport(CEvaluate& evaluator, bool xml) : m_ev(evaluator), m_xml(xml) {}

    void JsonGroup(int32_t count, const CString* descriptions, const char* parent, int32_t level);
    void XmlGroup(int32_t count, const CString* descriptions, const char* parent, int32_t level,
                  const CString* recursion, int32_t recursionCount, const CString& baseIndent);

    // Shared by all nested calls, so the order of appends is the order of the output. JsonGroup
    // also reads its last character to decide on a comma.
    std::string m_out;

private:
    // One group's description read and its context found or filled.
    struct Group {
        CExportNode node;
        CString name;  // the context's name as the description gives it (or made up)
        // Null means the group has no rows to offer; it is still written, as an empty group.
        CEvalContext* context = nullptr;
        // Set once a context was requested from a query. Contexts that existed beforehand leave it
        // false, so Finish keeps them.
        bool created = false;
        // With a made-up name no later group can name this one as master, so nested groups are
        // called with a null parent and the master test is skipped.
        bool autoNamed = false;
    };

    // False when the group writes nothing: no description, too deep, not
    // valid tag text, another master, or an evaluated query that is no text.
    bool Prepare(const CString& description, const char* parent, int32_t level, Group& group);
    void Finish(Group& group);
    bool AtEnd(const Group& group) const { return !group.context || group.context->IsEof(-1); }
    void Append(const CString& text) { m_out.append(text.GetText(), static_cast<size_t>(text.GetLength())); }
    void Append(const char* text) { m_out += text; }
    CString RowAsXml(Group& group, const CString& indent);

    CEvaluate& m_ev;
    // Level placeholders and level suffixes on context names apply to XML only.
    bool m_xml;
};

bool CContextExport::Prepare(const CString& description, const char* parent, int32_t level, Group& group)
{
    if (description.IsEmpty() || level > kMaxLevel || !group.node.Read(description))
        return false;
    CExportNode& node = group.node;
    // A group without a master is accepted under any parent, and a null parent accepts any master.
    // Otherwise the names must agree apart from case: "Orders" takes a group with master "ORDERS"
    // and turns down one with master "CLIENTS".
    if (parent && *parent && !node.m_master.IsEmpty() && Upper(parent) != Upper(node.m_master))
        return false;
    group.name = node.m_contextName;
    if (IsBlankText(group.name)) {
        group.name = MakeUniqueName("GRP");
        group.autoNamed = true;
    }
    // Without a query the name refers to an existing context, read from where its cursor stands.
    // If none is found the result is still true, so the group is written as empty.
    if (node.m_query.IsEmpty()) {
        const int32_t index = m_ev.FindContext(group.name);
        group.context = index >= 0 ? m_ev.GetContextAt(index) : nullptr;
        return true;
    }
    // The notice is null when the description does not ask for messages or the evaluator has none.
    // Once Begin was called, each way out below has to call End.
    CQueryWaitNotice* notice = node.m_messages ? m_ev.m_waitNotice.get() : nullptr;
    if (notice)
        notice->Begin(CString("Пожалуйста, подождите. Получение данных от сервера (") + group.name + ").");
    CString query = m_xml ? ReplaceLevels(node.m_query, level) : node.m_query;
    query.TrimLeft();
    query.TrimRight();
    // Here the query text is itself an expression whose value is the real query. A failure, a
    // value that is no text, or an empty text gives up before a context is added, so there is
    // nothing for Finish to do.
    if (node.m_evaluate) {
        CEvalValue value;
        if (!m_ev.Evaluate(query, &value) || !value.IsString() || !*value.GetText()) {
            if (notice)
                notice->End();
            return false;
        }
        query = value.GetText();
    }
    // In a recursion the same group is open at several levels at once, so deeper ones get their
    // own context name: "TREE" at level 2 is added as "TREE2". group.name stays without the
    // suffix, because nested groups compare their master with it.
    const CString contextName = m_xml && level >= 1 ? group.name + IntToString(level) : group.name;
    const int32_t index = m_ev.AddContext(contextName, query, m_ev.CurrentDatabase(), nullptr);
    group.created = true;
    group.context = index >= 0 ? m_ev.GetContextAt(index) : nullptr;
    // A context without a cursor is treated like one with no rows, which lets the callers rely on
    // AtEnd alone.
    if (group.context && !group.context->GetCursor(-1))
        group.context = nullptr;
    if (notice)
        notice->End();
    return true;
}

void CContextExport::Finish(Group& group)
{
    if (group.created) {
        // The XML context may carry a level suffix that group.name lacks, so its own name is asked
        // for while the pointer is still valid.
        const CString contextName = m_xml && group.context ? group.context->GetName() : group.name;
        m_ev.RemoveContext(contextName);
        group.context = nullptr;
    }
}

// Nested calls raise the level by one each time, so here the level is the nesting depth. It
// separates the top group, which needs no comma, from nested ones.
void CContextExport::JsonGroup(int32_t count, const CString* descriptions, const char* parent, int32_t level)
{
    if (count <= 0 || !descriptions)
        return;
    Group group;
    // Prepare runs before the comma and the name are written, so a group that is turned down
    // leaves no trace in the text.
    if (!Prepare(descriptions[0], parent, level, group))
        return;
    const CExportNode& node = group.node;
    // A nested group follows its parent row's fields after a comma; a row
    // with no fields written takes none.
    if (level > 0 && !m_out.empty() && m_out.back() != '{')
        m_out += ',';
    m_out += '"';
    Append(JsonEscapeString(IsBlankText(node.m_headerTag) ? group.name : node.m_headerTag));
    m_out += "\": [";
    if (AtEnd(group)) {
        // An empty group becomes an array of one empty object, as in "Orders": [{}], and not an
        // empty array.
        m_out += "{}]";
        Finish(group);
        return;
    }
    JsonExclusions exclusions;
    // The cast is needed because node is a const reference while hiddenFields takes a plain
    // pointer.
    if (!node.m_skipNames.empty())
        exclusions.hiddenFields = const_cast<CTable*>(&node.m_skip);
    bool first = true;
    while (!AtEnd(group)) {
        if (!first)
            m_out += ',';
        first = false;
        m_out += '{';
        CContextCursor* cursor = group.context->GetCursor(-1);
        CString fields;
        TableWriteJson(cursor ? cursor->m_table : nullptr, &exclusions, fields);
        Append(fields);
        // Unnamed groups form a chain: the next description nests here and passes the rest on to
        // its own rows.
        if (group.autoNamed) {
            JsonGroup(count - 1, descriptions + 1, nullptr, level + 1);
        } else {
            // Each later description is tried as a direct child and takes its followers along.
            // With A, B (master A) and C (master B), k = 1 writes B with C inside it, while k = 2
            // offers C to A and Prepare turns it down. A C with no master would be written in both
            // places.
            for (int32_t k = 1; k < count; ++k)
                JsonGroup(count - k, descriptions + k, group.name, level + 1);
        }
        m_out += '}';
        group.context->Skip(-1, 1);
        if (node.m_currentRowOnly)
            break;
    }
    m_out += ']';
    Finish(group);
}

CString CContextExport::RowAsXml(Group& group, const CString& indent)
{
    CString out;
    CContextCursor* cursor = group.context ? group.context->GetCursor(-1) : nullptr;
    CTable* table = cursor ? cursor->m_table : nullptr;
    if (!table || !table->IsTableOpen())
        return out;
    const CExportNode& node = group.node;
    const int n = table->GetFieldCount();
    for (int i = 0; i < n; ++i) {
        const CString name = table->GetFieldInfo(i)->name;
        const CString upper = name.Upper();
        // Skipped names are matched in upper case, while the tag keeps the field's own spelling.
        if (node.IsSkipped(upper))
            continue;
        const CString value = XmlEscapeText(TableFieldXmlText(table, i));
        const CString attributes = node.FormatAttributes(m_ev, upper);
        // In attribute mode the fields become text such as NAME="Oak" for the caller to place
        // inside the row tag, and the indent is not used. Otherwise each field is an element on
        // its own line, self-closed when its value is blank.
        if (node.m_generateAttributes) {
            out += name + "=\"" + value + "\" " + attributes;
        } else if (IsBlankText(value)) {
            out += indent + "<" + name + attributes + "/>\r\n";
        } else {
            out += indent + "<" + name + attributes + ">" + value + "</" + name + ">\r\n";
        }
    }
    return out;
}

// The recursion arguments carry the descriptions of an enclosing group whose condition held. They
// are passed down to the last nested group, which starts them again one level deeper. Unlike in
// JSON, plain nesting keeps the level, so it counts repetitions only.
void CContextExport::XmlGroup(int32_t count, const CString* descriptions, const char* parent, int32_t level,
                              const CString* recursion, int32_t recursionCount, const CString& baseIndent)
{
    if (count <= 0 || !descriptions || level > kMaxLevel)
        return;
    // An empty last description only marks the place of the repetition. With descriptions A and an
    // empty one, a row of A whose condition holds passes both down, and this branch restarts A at
    // level + 1 inside that row. The restarted call inherits no recursion and tests its own
    // condition again.
    if (count == 1 && descriptions[0].IsEmpty() && recursionCount > 0) {
        XmlGroup(recursionCount, recursion, nullptr, level + 1, nullptr, 0, baseIndent);
        return;
    }
    Group group;
    if (!Prepare(descriptions[0], parent, level, group))
        return;
    const CExportNode& node = group.node;
    const bool header = !IsBlankText(node.m_headerTag);
    const bool row = !IsBlankText(node.m_rowTag);
    // With m_indent 1 and both tags, the header gets 1 tab, the row 2 and the fields 3, all added
    // to baseIndent. If either tag is missing, the fields get 2.
    const CString headerIndent = baseIndent + Tabs(node.m_indent);
    const CString rowIndent = baseIndent + Tabs(node.m_indent + (header ? 1 : 0));
    const CString fieldIndent = baseIndent + Tabs(!row || !header ? node.m_indent + 1 : node.m_indent + 2);
    if (AtEnd(group)) {
        if (header)
            Append(headerIndent + "<" + node.m_headerTag + node.FormatAttributes(m_ev, node.m_headerTag) + "/>\r\n");
        // The context is finished before the recursion goes deeper; node stays usable because it
        // belongs to group, not to the context.
        Finish(group);
        // An inherited recursion is followed even when the last group has no rows, so an empty
        // leaf does not cut the tree short.
        if (count == 1 && recursionCount > 0)
            XmlGroup(recursionCount, recursion, nullptr, level + 1, nullptr, 0, headerIndent);
        return;
    }
    if (header)
        Append(headerIndent + "<" + node.m_headerTag + node.FormatAttributes(m_ev, node.m_headerTag) + ">\r\n");
    while (!AtEnd(group)) {
        // A true recursion condition hands this group's descriptions to
        // the nested groups, whose last one repeats them a level deeper.
        const CString* target = nullptr;
        int32_t targetCount = 0;
        // The condition is evaluated anew for each row with the level filled in, so one row may
        // open a deeper level and the next may not. A failed evaluation counts as no recursion.
        if (!IsBlankText(node.m_recursion)) {
            CEvalValue holds;
            if (m_ev.Evaluate(ReplaceLevels(node.m_recursion, level), &holds) &&
                CEvaluate::ConditionHolds(holds) == 1) {
                target = descriptions;
                targetCount = count;
            }
        }
        const CString rowAttributes = node.FormatAttributes(m_ev, node.m_rowTag);
        if (node.m_generateAttributes) {
            // The row tag stays open only when further descriptions may nest in it; a last group
            // closes it at once with "/>". The closing tag below is written under the matching
            // condition, so the two must change together.
            Append(rowIndent + "<" + node.m_rowTag + rowAttributes + " " + RowAsXml(group, CString()) +
                   (count > 1 ? ">\r\n" : "/>\r\n"));
        } else {
            if (row)
                Append(rowIndent + "<" + node.m_rowTag + rowAttributes + ">\r\n");
            Append(RowAsXml(group, fieldIndent));
        }
        if (group.autoNamed) {
            XmlGroup(count - 1, descriptions + 1, nullptr, level, target, targetCount, baseIndent);
        } else {
            for (int32_t k = 1; k < count; ++k)
                XmlGroup(count - k, descriptions + k, group.name, level, target, targetCount, baseIndent);
        }
        // This passes on the recursion received from outside, not target. For a last group the
        // calls above do nothing, so this is where the repetition goes into its row.
        if (count == 1 && recursionCount > 0)
            XmlGroup(recursionCount, recursion, nullptr, level + 1, nullptr, 0, headerIndent);
        if (row && (!node.m_generateAttributes || count > 1))
            Append(rowIndent + "</" + node.m_rowTag + ">\r\n");
        group.context->Skip(-1, 1);
        if (node.m_currentRowOnly)
            break;
    }
    if (header)
        Append(headerIndent + "</" + node.m_headerTag + ">\r\n");
    // Finish may remove the context, so it has to stay after the loop's last use of it.
    Finish(group);
}

// Both built-ins: the descriptions (an argument that is no text counts as
// an empty one); none: the current row of the current context.
bool RunExport(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, bool xml)
{
    CBuiltinArgs args;
    if (!slot || argCount < 0 || !args.Pop(evaluator, argCount))
        return false;
    std::vector<CString> descriptions;
    // An argument that is no text keeps its place as an empty description. In XML a last empty one
    // marks where a recursion repeats; in JSON it writes nothing.
    for (int32_t i = 0; i < argCount; ++i)
        descriptions.push_back(args[i]->IsString() ? CString(args[i]->GetText()) : CString());
    if (descriptions.empty()) {
        CEvalContext* current = evaluator.GetContext(nullptr, nullptr);
        // Without arguments a description is built as if the caller had passed it: the current
        // context's name, with the current-row-only tag set to true. The usual path then handles
        // it.
        descriptions.push_back(CString("<?xml version=\"1.0\" encoding=\"Windows-1251\"?><ИМЯКОНТЕКСТА>") +
                               (current ? current->GetName().GetText() : "") +
                               "</ИМЯКОНТЕКСТА><ТЕКУЩАЯСТРОКА>Истина</ТЕКУЩАЯСТРОКА>");
    }
    if (xml) {
        const std::string out = ExportContextsAsXml(evaluator, descriptions);
        (*slot)->SetStringBytes(out.data(), static_cast<int>(out.size()));
        return true;
    }
    CContextExport exporter(evaluator, false);
    // The braces make the whole text one object with the first group as its member, such as
    // {"Orders": [...]}. Later descriptions appear only nested in its rows, and if the first is
    // turned down the result is {}.
    exporter.m_out += '{';
    exporter.JsonGroup(static_cast<int32_t>(descriptions.size()), descriptions.data(), nullptr, 0);
    exporter.m_out += '}';
    (*slot)->SetStringBytes(exporter.m_out.data(), static_cast<int>(exporter.m_out.size()));
    return true;
}

bool funcGETXML(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunExport(evaluator, argCount, slot, true);
}

bool funcGETJSON(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunExport(evaluator, argCount, slot, false);
}

}  // namespace

std::string ExportContextsAsXml(CEvaluate& evaluator, const std::vector<CString>& descriptions)
{
    CContextExport exporter(evaluator, true);
    exporter.XmlGroup(static_cast<int32_t>(descriptions.size()), descriptions.data(), nullptr, 0, nullptr, 0,
                      CString());
    // A member of a local object is not moved by a plain return, so std::move avoids copying the
    // whole text.
    return std::move(exporter.m_out);
}

std::span<const BuiltinRow> ExportBuiltinRows()
{
    return kExportRows;
}
