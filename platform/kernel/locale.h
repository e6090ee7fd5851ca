// Regional settings: a system user in Russia (ru-RU, code page 1251), held
// in a fixed table so that nothing depends on the locale of the process.
// Texts are code page 1251.
#pragma once

#include "platform/kernel/windef.h"

using LCID = DWORD;
using LCTYPE = DWORD;
using LANGID = WORD;

#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_RU_RU 0x0419u

// Flags combined with an LCTYPE.
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_USE_CP_ACP 0x40000000u
#define LOCALE_RETURN_NUMBER 0x20000000u
#define LOCALE_RETURN_GENITIVE_NAMES 0x10000000u

#define LOCALE_ILANGUAGE 0x0001u
#define LOCALE_SLANGUAGE 0x0002u
#define LOCALE_SABBREVLANGNAME 0x0003u
#define LOCALE_SNATIVELANGNAME 0x0004u
#define LOCALE_ICOUNTRY 0x0005u
#define LOCALE_SCOUNTRY 0x0006u
#define LOCALE_SABBREVCTRYNAME 0x0007u
#define LOCALE_SNATIVECTRYNAME 0x0008u
#define LOCALE_IDEFAULTLANGUAGE 0x0009u
#define LOCALE_IDEFAULTCOUNTRY 0x000Au
#define LOCALE_IDEFAULTCODEPAGE 0x000Bu
#define LOCALE_SLIST 0x000Cu
#define LOCALE_IMEASURE 0x000Du
#define LOCALE_SDECIMAL 0x000Eu
#define LOCALE_STHOUSAND 0x000Fu
#define LOCALE_SGROUPING 0x0010u
#define LOCALE_IDIGITS 0x0011u
#define LOCALE_ILZERO 0x0012u
#define LOCALE_SNATIVEDIGITS 0x0013u
#define LOCALE_SCURRENCY 0x0014u
#define LOCALE_SINTLSYMBOL 0x0015u
#define LOCALE_SMONDECIMALSEP 0x0016u
#define LOCALE_SMONTHOUSANDSEP 0x0017u
#define LOCALE_SMONGROUPING 0x0018u
#define LOCALE_ICURRDIGITS 0x0019u
#define LOCALE_IINTLCURRDIGITS 0x001Au
#define LOCALE_ICURRENCY 0x001Bu
#define LOCALE_INEGCURR 0x001Cu
#define LOCALE_SDATE 0x001Du
#define LOCALE_STIME 0x001Eu
#define LOCALE_SSHORTDATE 0x001Fu
#define LOCALE_SLONGDATE 0x0020u
#define LOCALE_IDATE 0x0021u
#define LOCALE_ILDATE 0x0022u
#define LOCALE_ITIME 0x0023u
#define LOCALE_ICENTURY 0x0024u
#define LOCALE_ITLZERO 0x0025u
#define LOCALE_IDAYLZERO 0x0026u
#define LOCALE_IMONLZERO 0x0027u
#define LOCALE_S1159 0x0028u
#define LOCALE_S2359 0x0029u
#define LOCALE_SDAYNAME1 0x002Au  // Monday ... LOCALE_SDAYNAME7 Sunday
#define LOCALE_SDAYNAME2 0x002Bu
#define LOCALE_SDAYNAME3 0x002Cu
#define LOCALE_SDAYNAME4 0x002Du
#define LOCALE_SDAYNAME5 0x002Eu
#define LOCALE_SDAYNAME6 0x002Fu
#define LOCALE_SDAYNAME7 0x0030u
#define LOCALE_SABBREVDAYNAME1 0x0031u
#define LOCALE_SABBREVDAYNAME2 0x0032u
#define LOCALE_SABBREVDAYNAME3 0x0033u
#define LOCALE_SABBREVDAYNAME4 0x0034u
#define LOCALE_SABBREVDAYNAME5 0x0035u
#define LOCALE_SABBREVDAYNAME6 0x0036u
#define LOCALE_SABBREVDAYNAME7 0x0037u
#define LOCALE_SMONTHNAME1 0x0038u  // ... LOCALE_SMONTHNAME12 0x0043
#define LOCALE_SMONTHNAME2 0x0039u
#define LOCALE_SMONTHNAME3 0x003Au
#define LOCALE_SMONTHNAME4 0x003Bu
#define LOCALE_SMONTHNAME5 0x003Cu
#define LOCALE_SMONTHNAME6 0x003Du
#define LOCALE_SMONTHNAME7 0x003Eu
#define LOCALE_SMONTHNAME8 0x003Fu
#define LOCALE_SMONTHNAME9 0x0040u
#define LOCALE_SMONTHNAME10 0x0041u
#define LOCALE_SMONTHNAME11 0x0042u
#define LOCALE_SMONTHNAME12 0x0043u
#define LOCALE_SABBREVMONTHNAME1 0x0044u  // ... LOCALE_SABBREVMONTHNAME12 0x004F
#define LOCALE_SABBREVMONTHNAME2 0x0045u
#define LOCALE_SABBREVMONTHNAME3 0x0046u
#define LOCALE_SABBREVMONTHNAME4 0x0047u
#define LOCALE_SABBREVMONTHNAME5 0x0048u
#define LOCALE_SABBREVMONTHNAME6 0x0049u
#define LOCALE_SABBREVMONTHNAME7 0x004Au
#define LOCALE_SABBREVMONTHNAME8 0x004Bu
#define LOCALE_SABBREVMONTHNAME9 0x004Cu
#define LOCALE_SABBREVMONTHNAME10 0x004Du
#define LOCALE_SABBREVMONTHNAME11 0x004Eu
#define LOCALE_SABBREVMONTHNAME12 0x004Fu
#define LOCALE_SPOSITIVESIGN 0x0050u
#define LOCALE_SNEGATIVESIGN 0x0051u
#define LOCALE_SISO639LANGNAME 0x0059u
#define LOCALE_SISO3166CTRYNAME 0x005Au
#define LOCALE_SNAME 0x005Cu
#define LOCALE_SENGLANGUAGE 0x1001u
#define LOCALE_SENGCOUNTRY 0x1002u
#define LOCALE_STIMEFORMAT 0x1003u
#define LOCALE_IDEFAULTANSICODEPAGE 0x1004u
#define LOCALE_ITIMEMARKPOSN 0x1005u
#define LOCALE_SYEARMONTH 0x1006u
#define LOCALE_ICALENDARTYPE 0x1009u
#define LOCALE_IFIRSTDAYOFWEEK 0x100Cu
#define LOCALE_IFIRSTWEEKOFYEAR 0x100Du
#define LOCALE_SMONTHNAME13 0x100Eu
#define LOCALE_SABBREVMONTHNAME13 0x100Fu
#define LOCALE_INEGNUMBER 0x1010u

#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u
#define DATE_USE_ALT_CALENDAR 0x00000004u
#define DATE_YEARMONTH 0x00000008u
#define DATE_LTRREADING 0x00000010u
#define DATE_RTLREADING 0x00000020u

#define TIME_NOMINUTESORSECONDS 0x00000001u
#define TIME_NOSECONDS 0x00000002u
#define TIME_NOTIMEMARKER 0x00000004u
#define TIME_FORCE24HOURFORMAT 0x00000008u

// The locale of the user, the system and every thread: ru-RU.
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LCID GetThreadLocale();
// The calling thread's locale from now on (tests set 1033 to run as a user
// of another language); TRUE.
BOOL SetThreadLocale(LCID locale);
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();

// One item of the locale (LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT or
// 0x0419). Returns the characters written with the NUL, or with cchData 0
// the size needed; 0 with ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS
// (unknown item) or ERROR_INVALID_PARAMETER (other locale). With
// LOCALE_RETURN_NUMBER a numeric item is written as a DWORD (4 bytes).
// LOCALE_RETURN_GENITIVE_NAMES with a month name gives the form that
// follows a day number ("мая").
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

// Calendar items: the day and month names of the Gregorian calendar, read
// from the same table as GetLocaleInfoA (CAL_SDAYNAME1 is Monday).
using CALID = DWORD;
using CALTYPE = DWORD;
#define CAL_GREGORIAN 1u
#define CAL_SDAYNAME1 0x0007u          // ... CAL_SDAYNAME7 0x000D Sunday
#define CAL_SABBREVDAYNAME1 0x000Eu    // ... 0x0014
#define CAL_SMONTHNAME1 0x0015u        // ... CAL_SMONTHNAME12 0x0020
#define CAL_SABBREVMONTHNAME1 0x0022u  // ... 0x002D
// The characters written with the NUL (with cchData 0 the size needed); 0
// with ERROR_INVALID_FLAGS for another item, as GetLocaleInfoA otherwise.
int GetCalendarInfoA(LCID Locale, CALID Calendar, CALTYPE CalType, LPSTR lpCalData, int cchData, LPDWORD lpValue);

// Changes an item of the user's settings for this process (the values the
// user could change in the control panel: separators, formats, designators).
// LOCALE_NOUSEROVERRIDE reads the table without such changes.
BOOL SetLocaleInfoA(LCID Locale, LCTYPE LCType, LPCSTR lpLCData);
// Drops every change made by SetLocaleInfoA (for tests).
void ResetLocaleInfoOverrides();

// A date as text by a picture (d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy,
// yyyy, gg, 'quoted text') or by the locale's DATE_SHORTDATE (default),
// DATE_LONGDATE or DATE_YEARMONTH format. MMMM after or before a day number
// takes the genitive month name. lpDate null means today (local time).
// Returns the characters written with the NUL (the size needed with
// cchDate 0); 0 with ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER
// (invalid date) or ERROR_INVALID_FLAGS (a picture together with a format
// flag).
int GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat, LPSTR lpDateStr, int cchDate);

// A time as text by a picture (h, hh, H, HH, m, mm, s, ss, t, tt,
// 'quoted text') or by the locale's time format. lpTime null means now.
int GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat, LPSTR lpTimeStr, int cchTime);
