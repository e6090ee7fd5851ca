// A dialog with each of the system's own controls: a list of goods with
// check boxes and the incremental search (type the first letters, Russian
// too; Space checks the current row once the search has ended), a combo
// box of shops, a text box, check and radio buttons, a tab strip whose
// pages hold their own labels, and the buttons "Ввести" and "Отмена".
// Tab and Shift+Tab move through it, Ctrl+Enter or "Ввести" closes it with
// OK, Esc or "Отмена" with Cancel; on OK the choices are printed.
//
//   controls_demo                 on the X display (DISPLAY)
//   controls_demo --png FILE      headless: writes the dialog to FILE
//   controls_demo --seconds N     closes itself (Cancel) after N seconds
#include "../example_main.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "ui/controls/button/button.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/controls/items/static.h"
#include "ui/controls/listbox/listbox.h"
#include "ui/controls/tabctrl/tabctrl.h"
#include "ui/controls/textbox/textbox.h"
#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/dialog.h"
#include "ui/framework/wndclass.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

enum : UINT { kGoods = 100, kShop, kComment, kDiscount, kCash, kCard, kTabs };

void Print(const std::string& cp1251)
{
    std::printf("%s\n", Cp1251ToUtf8(cp1251).c_str());
}

class ControlsDialog : public CGDialog {
public:
    explicit ControlsDialog(const DLGTEMPLATE* tmpl) { m_templateInMemory = tmpl; }

protected:
    BOOL OnInitDialog() override
    {
        m_labels.push_back(std::make_unique<CStatic>("Товары:", 10, 8, true, 5, 0, 0, nullptr, this));
        m_goods.CreateList(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_BORDER, kGoods);
        m_goods.MoveWindow(10, 26, 200, 150);
        m_goods.m_incrementalSearch = true;
        m_goods.m_checkBoxes = true;
        for (const char* t : {"Апельсины", "Бананы", "Виноград", "Груши", "Дыни", "Ежевика", "Жёлуди", "Земляника",
                              "Изюм", "Кофе", "Лимоны", "Малина"})
            m_goods.AddItem(t);
        m_goods.SetCurSel(0, false);
        m_goods.EnsureVisible();

        m_labels.push_back(std::make_unique<CStatic>("Магазин:", 225, 8, true, 5, 0, 0, nullptr, this));
        m_shop.CreateBox(this, 0, kShop);
        m_shop.MoveWindow(225, 26, 200, 24);
        for (const char* t : {"Магазин на Ленина", "Магазин у вокзала", "Склад", "Кафе «Север»"})
            m_shop.GetList()->AddItem(t);
        m_shop.SetCurSel(0);

        m_labels.push_back(std::make_unique<CStatic>("Примечание:", 225, 58, true, 5, 0, 0, nullptr, this));
        m_comment.CreateBox(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, kComment);
        m_comment.MoveWindow(225, 76, 200, 24);

        m_discount.CreateButton(this, kDiscount);
        m_discount.MoveWindow(225, 108, 200, 24);
        m_discount.InitCheckBox("Со скидкой", "Скидка по карте", -2, -3, -4, -5, -1);
        m_cash.CreateButton(this, kCash);
        m_cash.MoveWindow(225, 134, 105, 24);
        m_cash.InitRadioButton("Наличные", nullptr, 1, -6, -7, -1);
        m_cash.SetChecked(1);
        m_card.CreateButton(this, kCard);
        m_card.MoveWindow(335, 134, 90, 24);
        m_card.InitRadioButton("Карта", nullptr, 1, -6, -7, -1);

        m_tabs.CreateTabs(this, kTabs);
        m_tabs.MoveWindow(10, 186, 415, 34);
        m_tabs.AddTab(1, "Общие", "Общие сведения");
        m_tabs.AddTab(2, "Печать", "Печать чека");
        m_tabs.AddTab(3, "Дополнительно", "Прочее");
        const char* pages[] = {"Чек выдаётся покупателю.", "Чек печатается на кассе.", "Прочие настройки."};
        for (int i = 0; i < 3; ++i) {
            m_labels.push_back(std::make_unique<CStatic>(pages[i], 14, 226, false, 5, 400, 20, nullptr, this));
            m_tabs.AttachItem(i + 1, CTabItem{CTabItem::kLabel, m_labels.back().get(), "page", true});
        }
        m_tabs.SetCurSel(0, true, true);

        m_ok.CreateButton(this, IDOK);
        m_ok.InitPushButton("Ввести", "Ввести выбор", -1);
        m_ok.MoveWindow(255, 256, 80, 26);
        m_cancel.CreateButton(this, IDCANCEL);
        m_cancel.InitPushButton("Отмена", "Выйти без сохранения", -1);
        m_cancel.MoveWindow(345, 256, 80, 26);
        CGDialog::OnInitDialog();
        ::SetFocus(m_goods.m_hWnd);
        return FALSE;
    }
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override
    {
        CGDialog::OnDraw(dc, client, update);
        for (auto& label : m_labels)
            label->Draw(dc->GetSafeHdc());
    }
    void OnOK() override
    {
        std::string goods;
        for (int i = 0; i < m_goods.GetCount(); ++i)
            if (m_goods.GetCheck(i))
                goods += (goods.empty() ? "" : ", ") + std::string(m_goods.GetItemText(i, 0).GetText());
        Print("Товары: " + goods);
        Print("Магазин: " + std::string(m_shop.GetDisplayText().GetText()));
        Print("Примечание: " + m_comment.Text());
        Print(std::string("Скидка: ") + (m_discount.IsChecked() ? "да" : "нет") +
              ", оплата: " + (m_card.IsChecked() ? "карта" : "наличные"));
        CGDialog::OnOK();
    }

private:
    std::vector<std::unique_ptr<CStatic>> m_labels;
    CCListBox m_goods;
    CCComboBox m_shop;
    CCTextBox m_comment;
    CCButton m_discount, m_cash, m_card, m_ok, m_cancel;
    CTabCtrl m_tabs;
};

}  // namespace

int main(int argc, char** argv)
{
    const ExampleOptions options = ReadExampleOptions(argc, argv);
    if (!OpenExampleDisplay("controls_demo", options, false))
        return 1;
    InitFramework(nullptr, nullptr, "", SW_SHOW);
    // The application object runs the framework's message pump, which
    // gives the dialog its keys (Tab, Ctrl+Enter, Esc).
    CGWinApp app;
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | DS_MODALFRAME | DS_CENTER, 0, 0, 0,
                            290, 196, "Элементы управления");
    ControlsDialog dialog(t.Get());
    if (options.png) {
        if (!dialog.CreateIndirect(t.Get())) {
            std::fprintf(stderr, "controls_demo: the dialog was not created\n");
            return 1;
        }
        ShowWindow(dialog.m_hWnd, SW_SHOW);
        UpdateWindow(dialog.m_hWnd);
        const BOOL written = WriteWindowToPng(dialog.m_hWnd, options.png);
        dialog.DestroyWindow();
        return written ? 0 : 1;
    }
    if (options.seconds > 0)
        SetTimer(nullptr, 0, static_cast<UINT>(options.seconds) * 1000, [](HWND, UINT, UINT_PTR, DWORD) {
            if (HWND active = GetActiveWindow())
                PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
        });
    const INT_PTR result = dialog.DoModal();
    CloseX11Display();
    return result == IDOK ? 0 : (result == IDCANCEL ? 2 : 1);
}
