/*
 * Shows a message box as an ordinary form. The caption, texts and up to four button codes are
 * written into an XML form description, which is run modally. Each button carries a script that
 * stores its code in the form's MessageBoxResult property and releases the form; that property is
 * the function's result. Since the buttons work through scripts, a metadata object and an
 * evaluator are needed, and temporary ones stand in when the caller and the environment have none.
 */
#include "formwindow/messageboxform.h"

#include <memory>

#include "automation/factory.h"
#include "core/base/process.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "forms/formresources.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "platform/window/msgboxwnd.h"
#include "script/evaluate.h"
#include "ui/framework/app.h"

namespace {

// What a button shows by default: the name of a text resource with a leading @, and an image
// number, where -1 means no image.
struct CodeLook {
    const char* text;
    int32_t image;
};

// The order is the rule: entry 0 belongs to code 1 and entry 6 to code 7, so entries can't be
// moved or inserted freely.
const CodeLook kCodes[] = {
    {"@Sys_ButtonOk", 0},      {"@Sys_ButtonCancel", 2}, {"@Sys_ButtonAbort", 2}, {"@Sys_ButtonRetry", 0},
    {"@Sys_ButtonIgnore", -1}, {"@Sys_ButtonYes", 0},    {"@Sys_ButtonNo", 14},
};

// The title of the application's main window, at most 255 characters.
std::string MainWindowTitle()
{
    CGWinApp* app = GetApp();
    CGWnd* main = app ? app->GetMainWnd() : nullptr;
    HWND hwnd = main ? main->GetSafeHwnd() : nullptr;
    if (!hwnd)
        return std::string();
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// Text for an element: the characters XML gives a meaning escaped.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Quotes stay as they are, so the result suits element text but not attribute values.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// A CDATA section holding the text; a "]]>" inside is split across two.
std::string CData(const std::string& text)
{
    std::string out = "<![CDATA[";
    size_t from = 0;
    for (size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", from)) {
        // For "a]]>b" the first section ends up holding "a]]" and the second ">b", so the end mark
        // does not occur inside either and a reader joins them to the original text.
        out += text.substr(from, at - from) + "]]]]><![CDATA[>";
        from = at + 3;
    }
    return out + text.substr(from) + "]]>";
}

}  // namespace

const char* MessageBoxDefaultText(int32_t code)
{
    // The range test comes before the index, so a code of 0 (an unused slot) or one above 7 gives
    // an empty text.
    return code >= 1 && code <= 7 ? kCodes[code - 1].text : "";
}

int32_t MessageBoxImageNumber(int32_t code)
{
    return code >= 1 && code <= 7 ? kCodes[code - 1].image : -1;
}

std::string BuildMessageBoxForm(const char* caption, const char* message, const char* detail,
                                const MessageBoxButtons& buttons)
{
    // Only a null caption is replaced by the main window's title; an empty one stays empty.
    const std::string title = caption ? std::string(caption) : MainWindowTitle();
    std::string text = message ? message : "";
    if (detail && !IsBlankText(detail))
        text += std::string("\r\n") + detail;
    // Counted ahead because a lone button is treated differently below.
    int32_t present = 0;
    for (int32_t code : buttons.codes)
        if (code > 0)
            ++present;

    // The texts are in the system code page: the declaration says so.
    std::string d = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Form>\n";
    d += "\t<Caption>" + Escaped(title) + "</Caption>\n";
    d += "\t<WindowStyle>POPUPWINDOW,CAPTION,CLIPCHILDREN,CLIPSIBLINGS</WindowStyle>\n";
    d += "\t<Width>450</Width>\n\t<Height>105</Height>\n\t<AutoCenter>1</AutoCenter>\n";
    // The result starts at 0, which is no button's code, so 0 comes back if no button script has
    // set it.
    d += "\t<Property>\n\t\t<Name>MessageBoxResult</Name>\n\t\t<Value>0</Value>\n\t</Property>\n";
    // The single horizontal separator cuts the form into layout 0 above it, for the message, and
    // layout 1 below, for the buttons; the Layout keys further down rely on this numbering.
    d += "\t<FormControl>\n\t\t<ObjectDefinition>\n\t\t\t<ObjectType>FORMSEPARATOR</ObjectType>\n"
         "\t\t</ObjectDefinition>\n\t\t<Height>62</Height>\n\t\t<Anchor>ABSOLUTE_HEIGHT</Anchor>\n"
         "\t\t<FormControlDescription>\n\t\t\t<Vertical>0</Vertical>\n\t\t\t<Visible>1</Visible>\n"
         "\t\t</FormControlDescription>\n\t</FormControl>\n";
    // The label sizes itself to its text, and the EVENT_INIT script reads the resulting height to
    // fit the form.
    d += "\t<FormControl>\n\t\t<ObjectDefinition>\n\t\t\t<OBJECTTYPE>LABEL</OBJECTTYPE>\n"
         "\t\t\t<OBJECTNAME>MESSAGE</OBJECTNAME>\n\t\t</ObjectDefinition>\n\t\t<Layout>0</Layout>\n"
         "\t\t<Left>5</Left>\n\t\t<Top>5</Top>\n\t\t<Width>440</Width>\n\t\t<Height>58</Height>\n"
         "\t\t<FormControlDescription>\n\t\t\t<Width>440</Width>\n\t\t\t<Alignment>LEFTTOP</Alignment>\n"
         "\t\t\t<AutoSize>true</AutoSize>\n\t\t\t<Text>" +
         CData(text) + "</Text>\n\t\t\t<Border>true</Border>\n\t\t</FormControlDescription>\n\t</FormControl>\n";
    int32_t position = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t code = buttons.codes[i];
        if (code <= 0)
            continue;
        // Names follow the slot, initial places the order of the buttons present: codes in slots 3
        // and 4 alone give Button3 at 305 and Button4 at 380. The script below addresses buttons
        // by slot name, so the two must not be mixed up.
        ++position;
        const int32_t image = MessageBoxImageNumber(code);
        // Without a text of its own the button gets the resource name, @ included.
        const char* label = buttons.texts[i] ? buttons.texts[i] : MessageBoxDefaultText(code);
        d += "\t<FormControl>\n\t\t<ObjectDefinition>\n\t\t\t<ObjectName>Button" + std::to_string(i + 1) +
             "</ObjectName>\n\t\t\t<ObjectType>Button</ObjectType>\n\t\t</ObjectDefinition>\n"
             "\t\t<Layout>1</Layout>\n\t\t<FormControlDescription>\n";
        if (code == 1)
            d += "\t\t\t<Default>1</Default>\n";
        // A lone button is also the cancel button, whatever its code; a lone code 1 is therefore
        // both default and cancel.
        if (code == 2 || present == 1)
            d += "\t\t\t<Cancel>1</Cancel>\n";
        d += "\t\t\t<Text>" + Escaped(label) + "</Text>\n\t\t\t<Style>XP</Style>\n\t\t\t<Border>1</Border>\n";
        d += "\t\t\t<Anchor>ABSOLUT_LEFT</Anchor>\n";
        // Text beside an image is set to the left; without one, as for code 5, it is centred.
        d += std::string("\t\t\t<Alignment>") + (image >= 0 ? "LEFTCENTER" : "CENTERCENTER") + "</Alignment>\n";
        d += "\t\t\t<ImageSetName>SystemAcceptButtons</ImageSetName>\n\t\t\t<ImageNumber>" + std::to_string(image) +
             "</ImageNumber>\n\t\t\t<AutoSize>true</AutoSize>\n";
        d += "\t\t\t<Method>\n\t\t\t\t<Name>EVENT_CLICK</Name>\n\t\t\t\t<Script>THISFORM.MessageBoxResult= " +
             std::to_string(code) + ";\tTHISFORM.ReleaseForm( );\tRETURN true</Script>\n\t\t\t</Method>\n";
        d += "\t\t</FormControlDescription>\n\t\t<Left>" + std::string(position == 1 ? "305" : "380") +
             "</Left>\n\t\t<Width>70</Width>\n\t\t<Top>5</Top>\n\t\t<Height>29</Height>\n\t</FormControl>\n";
    }
    // Right-aligned buttons, 5 units from the edge, 2 apart (2 more where
    // one is missing); the form grows to fit the message.
    std::string init = "button2Left = THIS.Width - 5;\tbutton3Left = THIS.Width - 5;\t"
                       "button4Left = THIS.Width - 5;\tTHIS.ClientHeight = THIS.Message.Height + 50;\t";
    // The script works from right to left, since each button is placed against the one after it.
    // In a form 450 wide with buttons of 70, slot 4 goes to 445 - 70 = 375 and slot 3 to 375 - 70
    // - 2 = 303.
    if (buttons.codes[3] > 0)
        init += "button4Left = button4Left - THIS.Button4.Width;\tTHIS.Button4.Left = button4Left;\t";
    if (buttons.codes[2] > 0)
        init += "button3Left = button4Left - THIS.Button3.Width - 2;\tTHIS.Button3.Left = button3Left;\t";
    if (buttons.codes[1] > 0)
        init += "button2Left = button3Left - THIS.Button2.Width - 2;\tTHIS.Button2.Left = button2Left;\t";
    if (buttons.codes[0] > 0)
        init += "THIS.Button1.Left = button2Left - THIS.Button1.Width - 2;\t";
    d += "\t<Method>\n\t\t<Name>EVENT_INIT</Name>\n\t\t<Script>" + Escaped(init) + "</Script>\n\t</Method>\n";
    d += "</Form>\n";
    return d;
}

int32_t ShowMessageBoxForm(CGWnd* owner, const char* caption, const char* message, const char* detail,
                           const MessageBoxButtons& buttons)
{
    const AutomationEnvironment& environment = GetAutomationEnvironment();
    CMetaData* metadata = owner ? owner->m_metadata : environment.metadata;
    // A button without a text of its own shows its resource text, or the
    // word the system's own message boxes show for the code when the
    // resources have none.
    MessageBoxButtons shown = buttons;
    CFormResources* resources = metadata ? metadata->GetResources() : nullptr;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t code = buttons.codes[i];
        // A text given by the caller wins, and slots without a valid code are skipped.
        if (buttons.texts[i] || code < 1 || code > 7)
            continue;
        CString loaded;
        // The load is only a test, with the @ skipped to get the bare name. If it succeeds the
        // text stays null, and BuildMessageBoxForm writes the resource name instead of the loaded
        // text.
        if (!resources || !resources->LoadText(MessageBoxDefaultText(code) + 1, &loaded))
            shown.texts[i] = MessageBoxButtonWord(code);
    }
    const std::string description = BuildMessageBoxForm(caption, message, detail, shown);
    CEvaluate* evaluator = owner ? owner->m_evaluator : environment.evaluator;
    // The buttons answer through their scripts: without a repository and
    // an evaluator to run them the box makes its own for the run.
    std::unique_ptr<CMetaData> ownMetadata;
    // Both owners are declared outside the form's block, so the objects they hold outlive the form
    // that uses them.
    std::unique_ptr<CEvaluate> ownEvaluator;
    if (!metadata) {
        ownMetadata = std::make_unique<CMetaData>(nullptr, "", 0, 0);
        metadata = ownMetadata.get();
    }
    if (!evaluator) {
        ownEvaluator = std::make_unique<CEvaluate>();
        evaluator = ownEvaluator.get();
    }
    // The objects of the box's controls take the environment's repository
    // and evaluator when they are made: the box's own stand in for the run.
    const AutomationEnvironment saved = environment;
    const bool standIn = ownMetadata || ownEvaluator;
    if (standIn)
        StoreEnvironment(saved.source, metadata, evaluator, saved.variables, saved.concepts, saved.functions);
    CEvalValue value;
    {
        auto form = std::make_unique<CForm>(nullptr, metadata, evaluator);
        form->ShowModalAndGetProperty(description.c_str(), static_cast<DWORD>(-1), static_cast<DWORD>(-1), 0, owner,
                                      "MessageBoxResult", &value);
    }
    if (standIn)
        StoreEnvironment(saved.source, saved.metadata, saved.evaluator, saved.variables, saved.concepts,
                         saved.functions);
    return value.GetInt();
}
