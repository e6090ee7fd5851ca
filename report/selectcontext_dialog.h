// The export context dialog: which data context of a computed report is
// exported and with which export template (blankovar_xml_templates).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CDatabase;

// One export template of the template list: the name shown and its code.
struct ExportTemplateLine {
    CString name;
    CString code;
};

// The export templates of a type ("XML", "DBF") in the order the query
// gives them; empty when the query fails.
std::vector<ExportTemplateLine> LoadExportTemplates(CDatabase* database, const char* type);

class CR_SelectContext : public CGDialog {
public:
    static constexpr UINT kTemplateId = 182;
    static constexpr int kContextList = 40001;
    static constexpr int kTemplateList = 40002;
    static constexpr int kClientWidth = 567;
    static constexpr int kClientHeight = 405;

    // The contexts in the caller's order, the export type and the
    // connection the templates are read from.
    CR_SelectContext(CGWnd* parent, std::vector<CString> contexts, const char* type, CDatabase* database);
    ~CR_SelectContext() override;

    const std::vector<ExportTemplateLine>& Templates() const { return m_templates; }

    // On OK: the chosen context's position in the caller's list (-1 none)
    // and the chosen template's code (empty for none).
    int32_t m_context = -1;
    CString m_templateCode;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    HWND AddControl(const char* className, const char* text, DWORD style, const RECT& place, int id);

    std::vector<CString> m_contexts;
    CString m_type;
    CDatabase* m_database;
    std::vector<ExportTemplateLine> m_templates;
    std::unique_ptr<CCButton> m_ok;
    std::unique_ptr<CCButton> m_cancel;
};
