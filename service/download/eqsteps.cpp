// The cash-register steps of a download job for discounts, cards and
// clients, and for cashiers: the step's variables, its profile actions in
// their fixed order, the produced file and the delivery.
#include "core/odbc/database.h"
#include "core/text/textutil.h"
#include "service/download/eqjob.h"
#include "service/download/stepcontext.h"
#include "service/equipment/eqprofiles.h"

namespace {

// The errorTextAction argument of each RunProfileAction call in the steps below.
constexpr int32_t kErr = kEQActionRegisterErrorText;

using StepContext = EQContextText;

}  // namespace

void CEQProcessDL::FinishStep(const char* title)
{
    // A failed delivery changes only the wording of the log line. Nothing is returned, so the
    // step's result and the job's result do not depend on it.
    const bool delivered = DeliverFiles();
    LogMessage(CString(title) + m_device.name +
               (delivered ? " завершена успешно" : " завершена успешно, но файлы не были переданы способом доставки."));
}

bool CEQProcessDL::DownloadDiscounts(int32_t kind)
{
    // Must come before the context is filled: it sets the table name that is passed on as frList
    // below.
    BuildFrTable();
    const auto& t = m_params.tables;
    const auto& sw = m_params.switches;
    StepContext c;
    // The names in braces receive the same value, so profile scripts can be written with either
    // the English or the Russian one.
    c.Text({"cards", "КАРТЫ"}, t[kJobCards]);
    c.Text({"cardfolders", "ПАПКИКАРТ"}, t[kJobCardFolders]);
    c.Text({"clients", "КЛИЕНТЫ"}, t[kJobClients]);
    c.Text({"clientfolders", "ПАПКИКЛИЕНТОВ"}, t[kJobClientFolders]);
    c.Text({"discountobjects", "ОБЪЕКТЫ"}, t[kJobDiscountObjects]);
    c.Text({"discounts", "СКИДКИ"}, t[kJobRates]);
    c.Text({"discountfolders", "ПАПКИСКИДОК"}, t[kJobRateFolders]);
    c.Text({"conditions", "УСЛОВИЯ"}, t[kJobConditions]);
    c.Text({"aspectschemes", "СХЕМЫРАЗРЕЗОВ"}, t[kJobAspectSchemes]);
    c.Text({"aspectschememembers", "СОСТАВСХЕМРАЗРЕЗОВ"}, t[kJobSchemeMembers]);
    c.Text({"aspects", "ЗНАЧЕНИЯРАЗРЕЗОВ"}, t[kJobAspectValues]);
    c.Text({"aspectWares", "РАЗРЕЗЫТМЦ"}, t[kJobWareAspects]);
    c.Text({"generatedFiles", "СОЗДАННЫЕФАЙЛЫ"}, t[kJobGeneratedFiles]);
    c.Text({"frList", "СПИСОКФР"}, t[kJobFrList]);
    c.Text({"objectWares", "ТОВАРЫВОБЪЕКТАХ"}, t[kJobSchemeGoods]);
    c.Logical({"CLEARSCHEMES", "ПРИЗНАКОЧИСТКИСХЕМ"}, sw[kSwitchClearSchemes] != 0);
    c.Logical({"CLEARAUTODISCOUNTS", "ПРИЗНАКОЧИСТКИАВТОСКИДОК"}, sw[kSwitchClearAutoDiscounts] != 0);
    c.Logical({"CLEARCARDS", "ПРИЗНАКОЧИСТКИКАРТ"}, sw[kSwitchClearCards] != 0);
    c.Logical({"CLEARCLIENTS", "ПРИЗНАКОЧИСТКИКЛИЕНТОВ"}, sw[kSwitchClearClients] != 0);
    c.Logical({"CLEAROBJECTS", "ПРИЗНАКОЧИСТКИОБЪЕКТОВ"}, sw[kSwitchClearObjects] != 0);
    c.Logical({"CLEARRATES", "ПРИЗНАКОЧИСТКИСТАВОК"}, sw[kSwitchClearRates] != 0);
    static const char* const kKinds[3][2] = {{"CARDS", "КАРТЫ"}, {"CLIENTS", "КЛИЕНТЫ"}, {"DISCOUNTS", "СКИДКИ"}};
    // Kinds 1, 2 and 3 become rows 0, 1 and 2. Any other value is treated as discounts, which
    // matches the last branch of the kind actions further down.
    const int32_t k = kind >= 1 && kind <= 3 ? kind - 1 : 2;
    // Set separately because the value itself differs by language: kind 1 gives CARDS to the first
    // variable and КАРТЫ to the second.
    c.Text({"downloadtype"}, kKinds[k][0]);
    c.Text({"ТИПВЫГРУЗКИ"}, kKinds[k][1]);
    c.Text({"equipment", "КОДОБОРУДОВАНИЯ"}, m_device.code);
    c.Text({"OBJCODE", "КОДДОКУМЕНТА"}, m_params.documentCode);
    c.Number({"OBJID", "ИДКАРТОЧКИ", "ИДДОКУМЕНТА"}, m_params.documentId);
    // The mode is the same for all three kinds, so a script that must tell cards from clients has
    // to look at the download type.
    c.Text({"mode", "РЕЖИМ"}, "СКИДКИ");
    // The variables are set once here and stay in the evaluator, so this has to precede the first
    // action.
    m_evaluator.Execute(c.GetText());

    // False is passed up to Run, which then skips the job's remaining steps.
    if (!RunProfileAction(kEQActionStepBegin, kErr))
        return false;
    // A replacement script ends the step with its own result: the actions below, the input folder
    // row and FinishStep do not run.
    if (m_profiles && m_profiles->HasScript(Profile(), kEQActionDiscountReplace))
        return RunProfileAction(kEQActionDiscountReplace, kErr);
    // These run for every kind, and the first failure abandons the step before anything is
    // delivered.
    for (const int32_t action :
         {kEQActionDiscount1, kEQActionCommon2, kEQActionDiscount3, kEQActionCommon4, kEQActionCommon5})
        if (!RunProfileAction(action, kErr))
            return false;
    const bool clientCards = m_params.flags[kFlagClientCards];
    // From here to the end actions a failure is logged but does not fail the step. For cards the
    // second action runs even if the first one failed.
    if (kind == 1) {
        RunProfileAction(kEQActionKind1, kErr);
        RunProfileAction(kEQActionKind2, kErr);
    } else if (kind == 2) {
        // Clients get the two card actions as well when client cards are requested. The client
        // actions form a chain: with the flag off only Kind3 and Kind4 run, with it on Kind5
        // follows if both succeeded.
        if (clientCards) {
            RunProfileAction(kEQActionKind1, kErr);
            RunProfileAction(kEQActionKind2, kErr);
        }
        if (RunProfileAction(kEQActionKind3, kErr) && RunProfileAction(kEQActionKind4, kErr) && clientCards)
            RunProfileAction(kEQActionKind5, kErr);
    } else {
        // A failure leaves only this loop; the two end actions below still run.
        for (const int32_t action :
             {kEQActionKind1, kEQActionKind2, kEQActionKind3, kEQActionKind4, kEQActionKind5, kEQActionKind6})
            if (!RunProfileAction(action, kErr))
                break;
    }
    // Unlike the kind actions, these decide the step's result, and the second is not tried after
    // the first fails.
    if (!RunProfileAction(kEQActionStepEnd1, kErr) || !RunProfileAction(kEQActionStepEnd2, kErr))
        return false;
    // The device's input folder joins the produced files before FinishStep, which starts the
    // delivery.
    if (!IsBlankText(m_device.inputFolder) && m_database)
        m_database->ExecuteSQL("INSERT INTO " + t[kJobGeneratedFiles] + " ( path_out ) VALUES ( '" +
                               SqlEscapeText(m_device.inputFolder) + "' )");
    FinishStep("Выгрузка скидок в ККМ ");
    return true;
}

bool CEQProcessDL::DownloadCashiers()
{
    BuildFrTable();
    const auto& t = m_params.tables;
    StepContext c;
    c.Text({"USERS", "ПОЛЬЗОВАТЕЛИ"}, t[kJobCashiers]);
    c.Text({"FRLIST", "СПИСОКФР"}, t[kJobFrList]);
    c.Logical({"CLEARKKM", "ПРИЗНАКОЧИСТКИККМ"}, m_params.switches[kSwitchClearCashiers] != 0);
    c.Text({"EQUIPMENT", "КОДОБОРУДОВАНИЯ", "_КОДОБОРУДОВАНИЯ"}, m_device.code);
    c.Text({"OBJCODE", "КОДДОКУМЕНТА"}, m_params.documentCode);
    c.Number({"OBJID", "ИДКАРТОЧКИ", "ИДДОКУМЕНТА"}, m_params.documentId);
    c.Text({"DOCUMENTLIST", "СПИСОКДОКУМЕНТОВ"}, m_params.documentList);
    c.Text({"MODE", "РЕЖИМ"}, "ПОЛЬЗОВАТЕЛИ");
    m_evaluator.Execute(c.GetText());
    // Read again after the context, so the columns have their stored values even if a start script
    // changed them. A column with the same name as a context variable replaces its value.
    LoadDeviceVariables();
    // A failed opening action ends the step without a delivery but returns true, so it does not
    // turn the job's result into a failure.
    if (!RunProfileAction(kEQActionStepBegin, kErr))
        return true;
    // The end action and the path_out row depend on this action's success, while FinishStep below
    // runs in both cases. The path comes from the device's stored row, not from the copied input
    // folder as in the discount step.
    if (RunProfileAction(kEQActionCashiers, kErr)) {
        RunProfileAction(kEQActionStepEnd1, kErr);
        if (m_database)
            m_database->ExecuteSQL("INSERT INTO " + t[kJobGeneratedFiles] +
                                   " ( path_out ) SELECT path_out FROM sprequipment WHERE code= '" +
                                   SqlLiteralText(m_device.code) + "'");
    }
    FinishStep("Выгрузка кассиров в ККМ ");
    return true;
}
