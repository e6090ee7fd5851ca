// The readers of the XML exchange format on files: the description with
// each of its errors, the data matched against it and handed over object by
// object, and the data reader's errors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/formats/tagparser.h"
#include "script/builtins/exchange_format.h"
#include "script/builtins/exchange_loader.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

// Writes text (code page 1251) as a file with a declaration of that encoding.
std::string WriteXml(const std::string& name, const std::string& body)
{
    // The folder is made on the first call and shared by later ones, so a repeated name refers to
    // the same path. The body is written byte for byte and must already be in the declared
    // encoding.
    static const std::string folder = testsupport::TempDir();
    const std::string path = folder + "/" + name;
    testsupport::WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + body);
    return path;
}

// The reader's error for a description text; "" when it was accepted.
std::string DescriptionError(const std::string& body, CExchangeDescNode* root = nullptr)
{
    // Without a caller's node the tree is built under this local one and dropped on return. A test
    // that wants to inspect the tree passes its own root.
    CExchangeDescNode own("ROOT", nullptr);
    CExchangeDescNode& target = root ? *root : own;
    // The node above the format element needs this kind before reading starts: the callback finds
    // its place in the tree through the current node.
    target.m_kind = kExchangeReaderRoot;
    CString error;
    if (ReadExchangeDescription(WriteXml("desc.xml", body).c_str(), target, error))
        return "";
    return error.GetText();
}

// This description serves the description test and all the data tests. It mixes both ways of
// giving a property, as an attribute and as a child element whose name starts with an underscore,
// and puts a child table inside a group that is no table itself. Changing a name or a field here
// changes the expected texts of the data tests too.
const char kGoods[] = "<TAVROEXCHANGE ВЕРСИЯ=' 1.0 '>"
                      "<КОД ТИПЗНАЧЕНИЯ='СИМВОЛЬНЫЙ' ИМЯПОЛЯ='code'/>"
                      "<ТОВАР ОБЪЕКТ='справочник' ИМЯТАБЛИЦЫ=' sprres ' СИНХРОНИЗАЦИЯ='\"code=\" + КОД'>"
                      "<НАЗВАНИЕ ИМЯПОЛЯ='name' ЗНАЧЕНИЕПОУМОЛЧАНИЮ=' нет '/>"
                      "<ЦЕНА><_ТИПЗНАЧЕНИЯ>float</_ТИПЗНАЧЕНИЯ><_ИМЯПОЛЯ>cena</_ИМЯПОЛЯ>"
                      "<_ДЕЙСТВИЕ>a = 1\r\nb = 2</_ДЕЙСТВИЕ></ЦЕНА>"
                      "<ГРУППА ОБЪЕКТ='ПУСТО'><СТРОКИ ОБЪЕКТ='ПОДЧИНЕННАЯТАБЛИЦА' ИМЯТАБЛИЦЫ='lines'>"
                      "<ВЛАДЕЛЕЦ ИДЕНТИФИКАТОРВЛАДЕЛЬЦА='code' ИМЯПОЛЯ='owner'/></СТРОКИ></ГРУППА>"
                      "</ТОВАР></TAVROEXCHANGE>";

TEST(ExchangeDescription, ReadsKindsPropertiesAndTypes)
{
    CExchangeDescNode root("ROOT", nullptr);
    ASSERT_EQ(DescriptionError(kGoods, &root), "");
    // The passed root stays outermost: the format element is its one child, and below that КОД has
    // index 0 and ТОВАР index 1.
    ASSERT_EQ(root.m_children.size(), 1u);
    const CExchangeDescNode& format = *root.m_children[0];
    EXPECT_EQ(format.m_kind, kExchangeRoot);
    // m_code has two uses: on the format element it holds the trimmed version, on a field its
    // default value, trimmed and put in capitals, so " нет " becomes "НЕТ".
    EXPECT_STREQ(format.m_code, "1.0");
    ASSERT_EQ(format.m_children.size(), 2u);
    const CExchangeDescNode& goods = *format.m_children[1];
    EXPECT_EQ(goods.m_kind, kExchangeCatalogue);
    EXPECT_STREQ(goods.m_tableName, "SPRRES");
    // Table names are trimmed and put in capitals, but an expression keeps its letter case:
    // "code=" is part of a string that would otherwise change.
    EXPECT_STREQ(goods.m_owner, "\"code=\" + КОД");
    // The three children are НАЗВАНИЕ, ЦЕНА and ГРУППА.
    ASSERT_EQ(goods.m_children.size(), 3u);
    EXPECT_STREQ(goods.m_children[0]->m_code, "НЕТ");
    const CExchangeDescNode& price = *goods.m_children[1];
    // The properties of ЦЕНА come from underscore elements. The type word is matched whatever its
    // case, and the line break inside the action is kept, since it separates two statements.
    EXPECT_EQ(price.m_valueType, kExchangeNumber);
    EXPECT_STREQ(price.m_tableName, "CENA");
    EXPECT_STREQ(price.m_action, "a = 1\r\nb = 2");
    const CExchangeDescNode& lines = *goods.m_children[2]->m_children[0];
    EXPECT_EQ(lines.m_kind, kExchangeChildTable);
    EXPECT_TRUE(lines.m_children[0]->m_identifier);
    // On a field m_owner names the owner's identifier, in capitals; on the catalogue above the
    // same member holds the synchronisation expression.
    EXPECT_STREQ(lines.m_children[0]->m_owner, "CODE");
    // The description says nothing about deleting, so this is the default.
    EXPECT_TRUE(goods.m_delete);
}

TEST(ExchangeDescription, ReportsEachError)
{
    // An empty error means that the description is accepted. Only a version above 1.0 is refused:
    // 0.9 and a text without a number pass, 1.1 and 2 do not. Attributes are handled in the order
    // written, so СИНХРОНИЗАЦИЯ is known only after ОБЪЕКТ has made the element a catalogue; the
    // same two attributes swapped are an error.
    const struct {
        const char* body;
        // The whole message is compared, including the tag name added at its end. For a property
        // given as an element, that tag is the underscore element and not its parent.
        const char* error;
    } cases[] = {
        {"<ДРУГОЙ/>", "Ошибка. Первым тэгом должен идти тэг описания формата. Родитель: . Тэг: ДРУГОЙ.  Тэг ДРУГОЙ"},
        {"<tavroexchange ВЕРСИЯ='0.9'/>", ""},
        {"<tavroexchange ВЕРСИЯ='без номера'/>", ""},
        {"<tavroexchange ВЕРСИЯ=' 1.1'/>",
         "Ошибка. Неверная версия формата файла. Текущий формат: 1.0. Указанный формат: 1.1.  Тэг tavroexchange"},
        {"<TAVROEXCHANGE ВЕРСИЯ='2'/>",
         "Ошибка. Неверная версия формата файла. Текущий формат: 1.0. Указанный формат: 2.  Тэг TAVROEXCHANGE"},
        {"<TAVROEXCHANGE><Т ОБЪЕКТ='СПРАВОЧНИК' СИНХРОНИЗАЦИЯ='1'/></TAVROEXCHANGE>", ""},
        {"<TAVROEXCHANGE><Т СИНХРОНИЗАЦИЯ='1' ОБЪЕКТ='СПРАВОЧНИК'/></TAVROEXCHANGE>",
         "Ошибка. Неизвестный тэг или атрибут. Родитель: Т. Тэг/атрибут: СИНХРОНИЗАЦИЯ. Значение: 1 Тэг Т"},
        {"<TAVROEXCHANGE><П ТИПЗНАЧЕНИЯ='int'/><Ф ТИПЗНАЧЕНИЯ='NUMBER'/></TAVROEXCHANGE>",
         "Ошибка. Неизвестный тип данных. Родитель: Ф. Тэг: ТИПЗНАЧЕНИЯ. Тип данных: NUMBER Тэг Ф"},
        {"<TAVROEXCHANGE><Т ОБЪЕКТ='ШКАФ'/></TAVROEXCHANGE>",
         "Ошибка. Неизвестный тип объекта. Родитель: Т. Тэг: ОБЪЕКТ. Тип объекта: ШКАФ Тэг Т"},
        {"<TAVROEXCHANGE><Т ОБЪЕКТ='ПОДЧИНЕННАЯТАБЛИЦА'/></TAVROEXCHANGE>",
         "Ошибка. Объект ПОДЧИНЕННАЯТАБЛИЦА должен быть подчинен объекту СПРАВОЧНИК, ДОКУМЕНТ или ТАБЛИЦА. "
         "Родитель: Т. Тэг: ОБЪЕКТ. Тип объекта: ПОДЧИНЕННАЯТАБЛИЦА Тэг Т"},
        {"<TAVROEXCHANGE><А ОБЪЕКТ='СПРАВОЧНИК'><Б><_ОБЪЕКТ>документ</_ОБЪЕКТ></Б></А></TAVROEXCHANGE>",
         "Ошибка. Объекты СПРАВОЧНИК, ДОКУМЕНТ и ТАБЛИЦА должны находиться на верхнем уровне. Родитель: Б. Тэг: "
         "_ОБЪЕКТ. Тип объекта: документ Тэг _ОБЪЕКТ"},
        {"<TAVROEXCHANGE><П><Внутри/></П></TAVROEXCHANGE>",
         "Ошибка. Нельзя добавлять новые объекты в поле данных. Родитель: П. Тэг: Внутри. Объект: П Тэг Внутри"},
        {"<TAVROEXCHANGE><П ЦВЕТ='синий'/></TAVROEXCHANGE>",
         "Ошибка. Неизвестный тэг или атрибут. Родитель: П. Тэг/атрибут: ЦВЕТ. Значение: синий Тэг П"},
        {"<TAVROEXCHANGE><П ОПИСАНИЕ='что угодно'/></TAVROEXCHANGE>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptionError(c.body), c.error) << c.body;
}

// An element that opens once the reader has left its own root has nothing
// to attach to: a structure error, not a crash.
TEST(ExchangeDescription, ElementAfterTheEndIsAStructureError)
{
    // A null current node stands for the state after the root was closed. The callback is called
    // by hand, and the parser gets no text: it only receives the stop and the error.
    CExchangeDescNode* current = nullptr;
    CTagTextParser parser(ExchangeDescriptionCallback, &current, false);
    ExchangeDescriptionCallback(&current, "", kTagEventTag, "ЛИШНИЙ", "", 0, &parser);
    EXPECT_TRUE(parser.IsStopped());
    EXPECT_STREQ(parser.GetErrorText(),
                 "Ошибка. Нарушение структуры XML файла. Родитель: . Тэг/атрибут: ЛИШНИЙ. Значение: ");
    EXPECT_EQ(current, nullptr);
}

// Records what the data reader hands over; fails at a chosen object.
class RecordingUploader : public CExchangeUploader {
public:
    bool UploadObject(CExchangeDataNode& node, CString& error) override
    {
        // The line holds the object's name and its direct children as name=value. Deeper levels
        // are left out, and values are recorded with their blanks.
        std::string line = node.m_description->m_name.GetText();
        for (const auto& child : node.m_children)
            line += std::string(" ") + child->m_description->m_name.GetText() + "=" + child->m_value.GetText();
        // The object is recorded before the failure check, so the refused one is counted too.
        uploads.push_back(line);
        if (static_cast<int>(uploads.size()) == failAt) {
            error = "отказ";
            return false;
        }
        return true;
    }
    std::vector<std::string> uploads;
    // Counts from 1. Zero never fails, because the list has at least one entry when it is
    // compared.
    int failAt = 0;
};

// Reads the shared description first, then matches the data against it. The description check is
// an EXPECT because the ASSERT macros of GoogleTest need a function that returns void.
std::string DataError(const std::string& body, RecordingUploader& uploader)
{
    CExchangeDescNode root("ROOT", nullptr);
    root.m_kind = kExchangeReaderRoot;
    CString error;
    EXPECT_TRUE(ReadExchangeDescription(WriteXml("goods.xml", kGoods).c_str(), root, error)) << error.GetText();
    if (ReadExchangeData(WriteXml("data.xml", body).c_str(), root, &uploader, error))
        return "";
    return error.GetText();
}

// Version 1.00 matches 1.0, and element names match whatever their letter case. The child table
// inside ГРУППА causes no upload of its own: it stays in the tree of its ТОВАР, which is handed
// over once.
TEST(ExchangeData, MatchesElementsAndHandsOverEachObject)
{
    RecordingUploader uploader;
    EXPECT_EQ(DataError("<TAVROEXCHANGE ВЕРСИЯ='1.00'><ТОВАР><код>A1</код><НАЗВАНИЕ> Хлеб </НАЗВАНИЕ>"
                        "<ГРУППА><СТРОКИ><ВЛАДЕЛЕЦ/></СТРОКИ></ГРУППА></ТОВАР>"
                        "<товар><ЦЕНА>2.5</ЦЕНА></товар></TAVROEXCHANGE>",
                        uploader),
              "");
    // The two blanks before ГРУППА are the one kept from " Хлеб " and the separator. Fields
    // missing from the data get no node, so the second object lists only its price.
    EXPECT_EQ(uploader.uploads, (std::vector<std::string>{"ТОВАР КОД=A1 НАЗВАНИЕ= Хлеб  ГРУППА=", "ТОВАР ЦЕНА=2.5"}));
}

TEST(ExchangeData, ReportsEachError)
{
    // The rows are a version above the description's, an element the description lacks, an
    // attribute on an object element, which counts as a broken structure, and a wrong outermost
    // element, whose parent is printed as empty.
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"<TAVROEXCHANGE ВЕРСИЯ='2'/>",
         "Ошибка. Неверная версия формата файла с данными. Формат описания: 1.0. Указанный формат: 2.  Тэг "
         "TAVROEXCHANGE"},
        {"<TAVROEXCHANGE><ТОВАР><ВЕС>1</ВЕС></ТОВАР></TAVROEXCHANGE>",
         "Ошибка. Неизвестный тэг или атрибут. Родитель: ТОВАР. Тэг/атрибут: ВЕС. Тэг ВЕС"},
        {"<TAVROEXCHANGE><ТОВАР КОД='1'></ТОВАР></TAVROEXCHANGE>",
         "Ошибка. Нарушение структуры XML файла. Родитель: TAVROEXCHANGE. Тэг/атрибут: ТОВАР. Значение:  Тэг ТОВАР"},
        {"<ДРУГОЙ/>", "Ошибка. Неизвестный тэг или атрибут. Родитель: . Тэг/атрибут: ДРУГОЙ. Тэг ДРУГОЙ"},
    };
    for (const auto& c : cases) {
        // A new recorder for each row keeps the uploads of one case out of the next.
        RecordingUploader uploader;
        EXPECT_EQ(DataError(c.body, uploader), c.error) << c.body;
    }
    // A failing upload ends the reading with its text; earlier objects stay.
    RecordingUploader uploader;
    uploader.failAt = 2;
    // The second of three objects is refused, so the third is never handed over. The reader adds
    // the tag name to the uploader's own text.
    EXPECT_EQ(DataError("<TAVROEXCHANGE><ТОВАР/><ТОВАР/><ТОВАР/></TAVROEXCHANGE>", uploader), "отказ Тэг ТОВАР");
    EXPECT_EQ(uploader.uploads.size(), 2u);
}

// The SQL literal of a field by its value type: the value read, else the
// description's default; aliases replaced; nothing that breaks a statement.
TEST(ExchangeData, SqlLiteralsByType)
{
    // In the sized text row the blanks go first, then the text is cut to 5 characters, д'Арт, and
    // only then is the quote doubled. Cutting after the doubling would shorten the data and could
    // split a pair of quotes. A decimal comma is read as a point, and both date notations give the
    // same form of literal.
    const struct {
        int32_t type;
        int32_t size;
        const char* value;  // null: no value, the default "ДЕФ" is used
        const char* literal;
    } cases[] = {
        {kExchangeInt, 0, " 42abc", "42"},
        {kExchangeNumber, 0, "2,5", "2.50000000"},
        {kExchangeDate, 0, "2020-08-19T16:20:51", "'20200819 16:20:51'"},
        {kExchangeDate, 0, "09.05.1945", "'19450509 00:00:00'"},
        {kExchangeDate, 0, "", "NULL"},
        {kExchangeBool, 0, " да ", "1"},
        {kExchangeBool, 0, "нет", "0"},
        {kExchangeBinary, 0, "0a1B", "0x0A1B"},
        {kExchangeBinary, 0, "", "NULL"},
        {kExchangeText, 5, "  д'Артаньян ", "'д''Арт'"},
        {kExchangeNoType, 0, "$$tablealias$$.code = $$PARENTALIAS$$.x", "'currentTable.code = parentTable.x'"},
        {kExchangeText, 0, nullptr, "'ДЕФ'"},
    };
    for (const auto& c : cases) {
        CExchangeDescNode field("П", nullptr);
        field.m_valueType = c.type;
        field.m_size = c.size;
        field.m_code = "ДЕФ";
        CExchangeDataNode node(&field, nullptr, nullptr);
        // This flag, and not an empty text, decides whether the default is used: an empty date
        // that was read gives NULL, not "ДЕФ".
        node.m_hasValue = c.value != nullptr;
        node.m_value = c.value ? c.value : "";
        EXPECT_STREQ(CExchangeLoader::SqlValueText(node), c.literal) << (c.value ? c.value : "(default)");
    }
}

}  // namespace
