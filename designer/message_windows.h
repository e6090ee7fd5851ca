// The two small windows of the main window: "Сообщение об ошибке"
// (CR_ErrorMessage), one entry of the error list in full with its handled
// mark, and "О программе" (CR_DemoInfo), the program's version and the
// connection's database version, server, database and user.
#pragma once

#include <array>
#include <memory>

#include "core/logs/errorlog.h"
#include "core/text/cstring.h"
#include "ui/framework/dialog.h"

class CCButton;
class CDatabase;
class CGImageList;

// The level's name: 0 "Сообщение", 1 "Предупреждение", 2 "Ошибка", 3
// "Критическая ошибка", any other "Неопределен".
const char* MessageLevelName(int level);

class CR_ErrorMessage : public CGDialog {
public:
    static constexpr UINT kTemplateId = 173;
    static constexpr int kServerTextId = 1065;
    static constexpr int kPlaceId = 1066;
    static constexpr int kSourceId = 1067;
    static constexpr int kHandledId = 1068;
    static constexpr int kWidth = 570;
    static constexpr int kHeight = 540;

    CR_ErrorMessage(CGWnd* parent, const CErrorLogEntry* entry);
    ~CR_ErrorMessage() override;

    int m_handled = 0;  // in and out: 0 or 1

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(void* context) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    void LayOut(int width, int height);

    const CErrorLogEntry* m_entry;
    std::unique_ptr<CCButton> m_ok, m_cancel, m_handledBox;
};

// "major.minor.build" of a version "major.minor.build.revision"; empty
// when the text has fewer than three numbers.
CString ShortVersion(const char* version);

class CR_DemoInfo : public CGDialog {
public:
    static constexpr UINT kTemplateId = 178;
    static constexpr UINT kPictureId = 179;
    static constexpr int kClientWidth = 570;
    static constexpr int kClientHeight = 360;
    // The database version, server, database and user name, in one row.
    static CString Query();

    // The program's version as "major.minor.build.revision".
    CR_DemoInfo(CGWnd* parent, CDatabase* database, const char* version);
    ~CR_DemoInfo() override;

    // Program version, database version, server, database, user.
    const std::array<CString, 5>& Values() const { return m_values; }

protected:
    BOOL OnInitDialog() override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

private:
    CDatabase* m_database;
    CString m_version;
    std::array<CString, 5> m_values;
    std::unique_ptr<CCButton> m_ok;
    std::unique_ptr<CGImageList> m_picture;
};
