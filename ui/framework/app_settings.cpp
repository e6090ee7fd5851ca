// Settings of the application: registry keys under
// HKEY_CURRENT_USER\software\<registry key>\<profile>, or an INI file named
// by the profile when there is no registry key name.
#include "ui/framework/app.h"

#include "platform/kernel/profile.h"
#include "platform/kernel/winerror.h"

#include <cstdio>

namespace {

const char kSettingsSection[] = "Settings";
const char kPreviewPagesEntry[] = "PreviewPages";
constexpr REGSAM kAppKeyAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

HKEY CreateKey(HKEY parent, const char* name, REGSAM access)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

HKEY CGWinApp::GetAppRegistryKey()
{
    if (m_strRegistryKey.IsEmpty() || m_strProfileName.IsEmpty())
        return nullptr;
    // "software" always exists on a real system; a fresh store may lack it.
    HKEY software = CreateKey(HKEY_CURRENT_USER, "software", KEY_READ | KEY_WRITE);
    if (!software)
        return nullptr;
    HKEY company = CreateKey(software, m_strRegistryKey, KEY_READ | KEY_WRITE);
    RegCloseKey(software);
    if (!company)
        return nullptr;
    HKEY app = CreateKey(company, m_strProfileName, kAppKeyAccess);
    RegCloseKey(company);
    return app;
}

HKEY CGWinApp::GetSettingsSectionKey(const char* section)
{
    if (!section)
        return nullptr;
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY key = CreateKey(app, section, kAppKeyAccess);
    RegCloseKey(app);
    return key;
}

BOOL CGWinApp::WriteSettingInt(const char* section, const char* entry, int value)
{
    if (!m_strRegistryKey.IsEmpty()) {
        HKEY key = GetSettingsSectionKey(section);
        if (!key)
            return FALSE;
        const DWORD data = static_cast<DWORD>(value);
        const LSTATUS status =
            RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    if (!m_strProfileName.IsEmpty()) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", value);
        return WritePrivateProfileStringA(section, entry, text, m_strProfileName);
    }
    return TRUE;
}

int CGWinApp::GetSettingInt(const char* section, const char* entry, int defaultValue)
{
    if (!m_strRegistryKey.IsEmpty()) {
        HKEY key = GetSettingsSectionKey(section);
        if (!key)
            return defaultValue;
        DWORD data = 0, type = 0, size = sizeof(data);
        const LSTATUS status = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int>(data) : defaultValue;
    }
    if (!m_strProfileName.IsEmpty())
        return static_cast<int>(GetPrivateProfileIntA(section, entry, defaultValue, m_strProfileName));
    return defaultValue;
}

void CGWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    if (m_nPreviewPages != 0)
        WriteSettingInt(kSettingsSection, kPreviewPagesEntry, m_nPreviewPages);
}

BOOL CGWinApp::RemoveSettings()
{
    if (m_strRegistryKey.IsEmpty())
        return TRUE;
    CString company("Software\\");
    company += m_strRegistryKey;
    CString program(company);
    program += "\\";
    program += m_strProfileName;
    const LSTATUS status = DeleteRegistryTree(HKEY_CURRENT_USER, program);
    // The key name goes too once no other program is left under it.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, company, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD subkeys = 0;
        const LSTATUS info = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        if (info == ERROR_SUCCESS && subkeys == 0)
            RegDeleteKeyA(HKEY_CURRENT_USER, company);
    }
    // A tree that could not be deleted is reported, not hidden.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

LSTATUS DeleteRegistryTree(HKEY key, const char* subkey)
{
    HKEY sub = nullptr;
    LSTATUS status = RegOpenKeyExA(key, subkey, 0, KEY_ALL_ACCESS, &sub);
    if (status != ERROR_SUCCESS)
        return status;
    for (;;) {
        char name[256];
        DWORD length = sizeof(name);
        status = RegEnumKeyExA(sub, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            break;
        status = DeleteRegistryTree(sub, name);
        if (status != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(sub);
    if (status == ERROR_NO_MORE_ITEMS || status == 1010)
        status = RegDeleteKeyA(key, subkey);
    return status;
}
