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
constexpr size_t kMaxShapes = 2000;

std::atomic<int> g_loads{0};

}  // namespace

CExchangeIN::PreparedShapes& CExchangeIN::Shapes()
{
    return m_current && m_current == m_copy.get() ? m_copyShapes : m_mainShapes;
}

std::string CExchangeIN::WithPreparedShapes(const std::string& rendered)
{
    const std::vector<std::string_view> statements = tsql::SplitPostgres(rendered);
    if (statements.empty() || !m_current)
        return rendered;
    PreparedShapes& prepared = Shapes();
    std::string out;
    out.reserve(rendered.size());
    tsql::PgShape shape;
    for (const std::string_view statement : statements) {
        if (!out.empty())
            out += ";\n";
        if (!tsql::ShapePostgres(statement, shape)) {
            out += statement;
            continue;
        }
        std::string key = shape.text;
        key += '\x1f';
        for (const std::string& type : shape.types)
            key += type + ",";
        auto found = prepared.shapes.find(key);
        if (found == prepared.shapes.end()) {
            if (prepared.shapes.size() < kMaxShapes)
                prepared.shapes.emplace(std::move(key), PreparedShapes::Shape{1, {}, false});
            out += statement;
            continue;
        }
        PreparedShapes::Shape& known = found->second;
        ++known.seen;
        // Prepared only outside a transaction: a refusal there would end it.
        if (known.name.empty() && !known.refused && !InTransaction()) {
            if (m_loadNumber == 0)
                m_loadNumber = ++g_loads;
            const std::string name =
                "tavro_load" + std::to_string(m_loadNumber) + "_" + std::to_string(++prepared.prepared);
            std::string prepare = "PREPARE " + name;
            for (size_t i = 0; i < shape.types.size(); ++i)
                prepare += (i == 0 ? " (" : ", ") + shape.types[i];
            prepare += shape.types.empty() ? " AS " : ") AS ";
            prepare += shape.text;
            if (m_current->ExecuteRendered(prepare.c_str()))
                known.name = name;
            else
                known.refused = true;
        }
        if (known.name.empty()) {
            out += statement;
            continue;
        }
        out += "EXECUTE " + known.name;
        for (size_t i = 0; i < shape.arguments.size(); ++i)
            out += (i == 0 ? "(" : ", ") + shape.arguments[i];
        if (!shape.arguments.empty())
            out += ")";
    }
    return out;
}

void CExchangeIN::ForgetPreparedShapes(CDatabase* db, PreparedShapes& prepared)
{
    if (db)
        for (const auto& [key, shape] : prepared.shapes)
            if (!shape.name.empty())
                db->ExecuteRendered(("DEALLOCATE " + shape.name).c_str());
    prepared = PreparedShapes{};
}
