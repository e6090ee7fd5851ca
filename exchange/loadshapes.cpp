// Prepared statements of the package loader: the requests of a package
// repeat a few statements over and over with other literals (a document's
// header, its lines, the exchange calls around them). Each statement whose
// shape comes again is prepared once per connection and then run by name
// with its literals as arguments.
#include <atomic>
#include <string>
#include <string_view>

#include "core/odbc/database.h"
#include "exchange/exchangein.h"
#include "platform/tsql/statementshape.h"

namespace {

// Shapes a connection keeps at most; statements of others run as written.
constexpr size_t kMaxShapes = 500;

std::atomic<int> g_loads{0};

// What tells shapes apart: their kind, text and parameter types.
std::string ShapeKey(std::string_view kind, const tsql::PgShape& shape)
{
    std::string key(kind);
    key += shape.text;
    key += '\x1f';
    for (const std::string& type : shape.types)
        key += type + ",";
    return key;
}

}  // namespace

CExchangeIN::PreparedShapes& CExchangeIN::Shapes()
{
    return m_current && m_current == m_copy.get() ? m_copyShapes : m_mainShapes;
}

CExchangeIN::PreparedShapes::Shape* CExchangeIN::SeenShape(std::string key)
{
    PreparedShapes& prepared = Shapes();
    auto found = prepared.shapes.find(key);
    if (found == prepared.shapes.end()) {
        if (prepared.shapes.size() < kMaxShapes)
            prepared.shapes.emplace(std::move(key), PreparedShapes::Shape{1, {}, {}, false});
        return nullptr;
    }
    ++found->second.seen;
    return &found->second;
}

bool CExchangeIN::MakeShape(PreparedShapes::Shape& shape, const std::string& name, const std::string& make,
                            const std::string& release)
{
    // Made only outside a transaction: a refusal there would end it.
    if (!shape.name.empty() || shape.refused || InTransaction() || !m_current)
        return !shape.name.empty();
    if (m_current->ExecuteRendered(make.c_str())) {
        shape.name = name;
        shape.release = release;
    } else {
        shape.refused = true;
    }
    return !shape.name.empty();
}

std::string CExchangeIN::ShapeName()
{
    if (m_loadNumber == 0)
        m_loadNumber = ++g_loads;
    return "tavro_load" + std::to_string(m_loadNumber) + "_" + std::to_string(++Shapes().prepared);
}

std::string CExchangeIN::PreparedStatement(std::string_view statement)
{
    tsql::PgShape shape;
    const bool shaped = tsql::ShapePostgres(statement, shape);
    return PreparedStatement(statement, shaped, shape);
}

std::string CExchangeIN::PreparedStatement(std::string_view statement, bool shaped, const tsql::PgShape& shape)
{
    if (!shaped)
        return std::string(statement);
    PreparedShapes::Shape* known = SeenShape(ShapeKey("", shape));
    if (!known)
        return std::string(statement);
    if (known->name.empty()) {
        const std::string name = ShapeName();
        std::string prepare = "PREPARE " + name;
        for (size_t i = 0; i < shape.types.size(); ++i)
            prepare += (i == 0 ? " (" : ", ") + shape.types[i];
        prepare += shape.types.empty() ? " AS " : ") AS ";
        prepare += shape.text;
        if (!MakeShape(*known, name, prepare, "DEALLOCATE " + name))
            return std::string(statement);
    }
    std::string out = "EXECUTE " + known->name;
    for (size_t i = 0; i < shape.arguments.size(); ++i)
        out += (i == 0 ? "(" : ", ") + shape.arguments[i];
    if (!shape.arguments.empty())
        out += ")";
    return out;
}

std::string CExchangeIN::PreparedBlock(std::string_view statement, const PackageShapedStatement& shaped)
{
    if (!shaped.block)
        return PreparedStatement(statement, shaped.shaped, shaped.shape);
    const tsql::PgShape& shape = shaped.shape;
    const std::string& tag = shaped.tag;
    PreparedShapes::Shape* known = SeenShape(ShapeKey("DO\x1f", shape));
    if (!known)
        return std::string(statement);
    if (known->name.empty()) {
        // A function of the block, with the block's own dollar quote: it
        // cannot occur in the body the block quoted with it.
        const std::string name = ShapeName();
        std::string make = "CREATE FUNCTION pg_temp." + name + "(";
        for (size_t i = 0; i < shape.types.size(); ++i)
            make += (i == 0 ? "" : ", ") + shape.types[i];
        make += ") RETURNS void LANGUAGE plpgsql AS " + tag + shape.text + tag;
        if (!MakeShape(*known, name, make, "DROP FUNCTION IF EXISTS pg_temp." + name))
            return std::string(statement);
    }
    std::string call = "SELECT pg_temp." + known->name + "(";
    for (size_t i = 0; i < shape.arguments.size(); ++i)
        call += (i == 0 ? "" : ", ") + shape.arguments[i];
    return PreparedStatement(call + ")");
}

std::string CExchangeIN::WithPreparedShapes(const std::string& rendered,
                                            const std::vector<PackageShapedStatement>* shaped)
{
    if (!m_current || Shapes().off)
        return rendered;
    // Shapes not worked out when the request was read are worked out now.
    std::vector<PackageShapedStatement> own;
    if (!shaped) {
        own = ShapeStatements(rendered);
        shaped = &own;
    }
    if (shaped->empty())
        return rendered;
    std::string out;
    out.reserve(rendered.size());
    for (const PackageShapedStatement& statement : *shaped) {
        if (!out.empty())
            out += ";\n";
        out += PreparedBlock(std::string_view(rendered).substr(statement.begin, statement.length), statement);
    }
    return out;
}

void CExchangeIN::ForgetPreparedShapes(CDatabase* db, PreparedShapes& prepared)
{
    if (db)
        for (const auto& [key, shape] : prepared.shapes)
            if (!shape.release.empty())
                db->ExecuteRendered(shape.release.c_str());
    prepared = PreparedShapes{};
}

void CExchangeIN::StopPreparedShapes()
{
    // A failure the statements as written do not repeat would come again
    // with every batch; one they repeat ends the load anyway.
    ForgetPreparedShapes(m_current, Shapes());
    Shapes().off = true;
}
