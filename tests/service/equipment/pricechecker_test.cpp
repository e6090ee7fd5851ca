// The price-checker server against PostgreSQL, asked by the command-line
// price checker (service/tools/pricecheck.py): frame and text answers, the
// goods found through weight templates and every barcode source, warehouse
// prices, display expressions, barcodes that try to break out of their
// literals, bad requests and fifty clients at once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "../host/host_test_util.h"
#include "../service_process.h"
#include "core/odbc/database.h"
#include "core/workers/basethread.h"
#include "service/equipment/pricechecker.h"
#include "service/equipment/pricereply.h"
#include "support/test_server.h"

namespace {

using hosttest::Output;
using hosttest::Query;
using hosttest::Value;
using hosttest::WaitFor;

std::string Tool()
{
    // The tool prints in the code page of the system, as the tests compare.
    return "PYTHONIOENCODING=cp1251 " + testsupport::PythonInterpreter() + " " +
           testsupport::SupportScript("../../../service/tools/pricecheck.py");
}

class PriceCheckerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Query("DELETE FROM spredn; DELETE FROM sprres; DELETE FROM sprres_ed; DELETE FROM sprnnbc; "
              "DELETE FROM reg006; DELETE FROM reg009; DELETE FROM sprequipment; DELETE FROM sklad_cena;"
              "DELETE FROM param;"
              // Weight goods: 2, five digits of the main code, weight, check.
              "INSERT INTO spredn (code, bctemplate) VALUES ('1', '2ККККККММММММС'), ('2', '  2КККККММММММС  '),"
              " ('3', '2300000000000'), ('4', '');"
              "INSERT INTO sprres (code, maincode, a_code, shortname, cena_sale) VALUES"
              " ('W1', '123', '', 'Сыр весовой', 450),"
              " ('G1', '1', 'A-1', 'Чай ''Утро''', 12.5),"
              " ('G2', '2', '', 'Кофе', 30),"
              " ('G3', '3', '', 'Сахар', 5),"
              " ('G4', '4', '', 'Соль', 2),"
              " ('L1', '5', '', 'Очень длинное название товара, которое не умещается в строку', 99.99);"
              "INSERT INTO sprres_ed VALUES ('G1', '4600000000017'), ('L1', '4600000000055');"
              "INSERT INTO sprnnbc VALUES ('G2', '4600000000024');"
              "INSERT INTO reg006 VALUES ('G3', '4600000000031');"
              "INSERT INTO reg009 VALUES ('G4', '4600000000048');"
              "INSERT INTO sklad_cena VALUES ('G1', 'S1', '001', 11), ('G1', 'S1', '002', 10);"
              "INSERT INTO sprequipment (code, type, ip_addr, sklad) VALUES ('PC1', 'ПРАЙС', '127.0.0.1', '')");
    }
    void SetUp() override
    {
        Query("UPDATE sprequipment SET sklad = '', expr_ = '', firm = ''; DELETE FROM param; DELETE FROM errorlog");
        m_log = testsupport::TempDir() + "/pc.log";
    }
    void Start(int displayTime = 0)
    {
        m_port = servicetest::FreePort();
        m_server = std::make_unique<CEQSimplerequest>();
        m_server->m_connect = testsupport::PgServiceConnect().c_str();
        ASSERT_TRUE(m_server->Start(m_log.c_str(), m_port, displayTime));
        ASSERT_TRUE(WaitFor([&] { return m_server->IsListening(); }, 5000));
    }
    std::string Ask(const std::string& options, const std::string& barcode = "")
    {
        std::string quoted;
        for (char c : barcode)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return Output(Tool() + " " + options + " 127.0.0.1 " + std::to_string(m_port) + " '" + quoted + "'");
    }
    // The data of one barcode, asked directly on a connection of its own.
    static PriceCheckData Collect(const char* barcode)
    {
        static CDatabase* db = ConnectDatabase("test", "", testsupport::PgServiceConnect().c_str());
        PriceCheckData data;
        EXPECT_TRUE(CEQSimplerequest::CollectData(barcode, "127.0.0.1", db, &data));
        return data;
    }

    std::string m_log;
    int m_port = 0;
    std::unique_ptr<CEQSimplerequest> m_server;
};

TEST_F(PriceCheckerTest, GoodsAreFoundThroughTemplatesAndEveryBarcodeSource)
{
    struct Case {
        const char* barcode;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"2001230012345", "W1", "Сыр весовой"},  // the trimmed second template; the first one does not fit
        {"4600000000017", "G1", "Чай 'Утро'"},   // sprres_ed
        {"4600000000024", "G2", "Кофе"},         // sprnnbc
        {"4600000000031", "G3", "Сахар"},        // reg006
        {"4600000000048", "G4", "Соль"},         // reg009
        {"2300000000000", "", ""},               // a template of digits only is skipped
        {"999", "", ""},
        {"1' OR '1'='1", "", ""},
        {"'+\"", "", ""},
        {"4600000000017;", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barcode);
        const PriceCheckData data = Collect(c.barcode);
        EXPECT_STREQ(data.code.GetText(), c.code);
        EXPECT_STREQ(data.shortName.GetText(), c.name);
    }
    EXPECT_EQ(Value("SELECT count(*) FROM sprres"), "6");
    EXPECT_EQ(Value("SELECT count(*) FROM errorlog"), "0");
}

TEST_F(PriceCheckerTest, WarehousePriceUsesTheDefaultAccountOr001)
{
    EXPECT_DOUBLE_EQ(Collect("4600000000017").price, 12.5);  // no warehouse: the base sale price
    Query("UPDATE sprequipment SET sklad = 'S1', firm = 'F1'");
    const PriceCheckData data = Collect("4600000000017");
    EXPECT_DOUBLE_EQ(data.price, 11);  // no default account: '001'
    EXPECT_STREQ(data.sklad.GetText(), "S1");
    EXPECT_STREQ(data.firm.GetText(), "F1");
    EXPECT_STREQ(data.article.GetText(), "A-1");
    Query("INSERT INTO param VALUES ('DEFAULTACCOUNT', '002')");
    EXPECT_DOUBLE_EQ(Collect("4600000000017").price, 10);
}

TEST_F(PriceCheckerTest, FrameModeAnswersThenShowsTheReadyFrame)
{
    Start(1);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask("", "4600000000017"),
              "frame: [Чай 'Утро'                              ] [Цена 12.50                              ]\n"
              "frame: [    Готов к работе                      ] [                                        ]\n");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_EQ(Ask("", "999"), "frame: [Товар не найден" + std::string(25, ' ') + "] [" + std::string(40, ' ') +
                                  "]\nframe: [    Готов к работе" + std::string(22, ' ') + "] [" +
                                  std::string(40, ' ') + "]\n");
    const std::string log = servicetest::ReadFile(m_log);
    EXPECT_NE(log.find("Служба обслуживания price-checker.  Сообщение: Получен внешний запрос."), std::string::npos);
    EXPECT_NE(log.find("Сообщение: Запуск потока на обработку запроса."), std::string::npos);
}

TEST_F(PriceCheckerTest, TextModesAnswerWithAnEscapeFramedReply)
{
    Start(0);
    const std::string reply = "text: <ESC>B0<ESC>$Чай 'Утро'<CR><ESC>B1<ESC>.8Цена 12.50<ETX>\n";
    EXPECT_EQ(Ask("--text", "4600000000017"), reply);       // FF
    EXPECT_EQ(Ask("--prefix 23", "4600000000017"), reply);  // #
    EXPECT_EQ(Ask("--prefix 46", "4600000000017"), reply);  // F and a digit: from byte 1
    // A long name: segments 1-20, 21-40, 41-60, 61-80.
    EXPECT_EQ(Ask("--text", "4600000000055"),
              "text: <ESC>B0<ESC>$Очень длинное назван<CR>ие товара, которое н<CR>е умещается в строку<CR><ESC>B1<ESC>"
              ".8Цена 99.99<ETX>\n");
}

TEST_F(PriceCheckerTest, ADisplayExpressionComposesTheAnswer)
{
    Query("UPDATE sprequipment SET sklad = 'S1', expr_ = 'НАИМЕНОВАНИЕ + \"|\" + КОД + \"|\" + ШТРИХКОД + \"|\" + "
          "sklad + \"|\" + a_code'");
    Start(0);
    // Text mode: the text alone; frame mode: the text over both lines.
    EXPECT_EQ(Ask("--text", "4600000000017"), "text: Чай 'Утро'|G1|4600000000017|S1|A-1\n");
    EXPECT_EQ(Ask("", "4600000000017"),
              "frame: [Чай 'Утро'|G1|4600000000017|S1|A-1      ] [                                        ]\n"
              "frame: [    Готов к работе                      ] [                                        ]\n");
    // A barcode that tries to leave its literal stays a text (the name is
    // empty: nothing was found).
    EXPECT_EQ(Ask("--text", "1'+\";x=1"), "text: ||1'+\";x=1|S1|\n");
    // An expression that gives no text leaves the standard answer.
    Query("UPDATE sprequipment SET expr_ = '1 +'");
    EXPECT_EQ(Ask("--text", "4600000000024"), "text: <ESC>B0<ESC>$Кофе<CR><ESC>B1<ESC>.8Цена 30.00<ETX>\n");
}

TEST_F(PriceCheckerTest, BadRequestsGetNoAnswerAndTheServerGoesOn)
{
    Start(0);
    const std::string longRequest = "46" + std::string(4000, '3');
    for (const std::string& raw : {std::string(""), std::string("23"), std::string("31323334"), std::string("42313233"),
                                   std::string("c0c1c2"), std::string("2331c0"), longRequest}) {
        SCOPED_TRACE(raw.substr(0, 20));
        EXPECT_EQ(Ask("--hex --raw '" + raw + "'"), "\n");
    }
    EXPECT_EQ(Ask("--text", "4600000000024"), "text: <ESC>B0<ESC>$Кофе<CR><ESC>B1<ESC>.8Цена 30.00<ETX>\n");
}

TEST_F(PriceCheckerTest, FiftyClientsAreAllAnswered)
{
    Start(0);
    const std::string out = Ask("--clients 50", "4600000000017");
    EXPECT_EQ(hosttest::CountOf(out, "186 "), 50u) << out;
    // A stop while nobody connects is seen at once.
    const auto asked = std::chrono::steady_clock::now();
    m_server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
}

TEST(PriceCheckerStart, APortOfZeroIsNotStarted)
{
    const std::string log = testsupport::TempDir() + "/pc.log";
    CEQSimplerequest server;
    EXPECT_FALSE(server.Start(log.c_str(), 0, 5));
    EXPECT_NE(servicetest::ReadFile(log).find("Не указан порт доступа. Служба не запущена"), std::string::npos);
}

}  // namespace
