// The language tables: every built-in row, operator and keyword with its id.
#include <gtest/gtest.h>

#include <set>

#include "script/langtables.h"

namespace {
// Pins down the ids and texts of the script language's three lookup tables against lists written
// out by hand. The tests read only constant tables and pure name lookups, so they share no state
// and can run in any order. Built-in names go through a lookup that returns an id, with 31 for an
// unknown name. Operators and keywords go through finders that return a row position, with -1 for
// an unknown text, and that position then leads to the row's id. The id ranges do not overlap:
// operators use 1 to 30, built-ins 32 to 259 and keywords 260 to 277.
struct BuiltinCase {
    // Not unique among the rows: 42 and 43 each stand on two rows, so one id can be reached by
    // more than one Russian name.
    int id;
    // Repeated where an id has a second Russian name: BSSALDO fills two rows, and both must carry
    // 42 for the lookup to pass whichever row it meets first.
    const char* english;
    // Tells apart the rows that share an English name: САЛЬДОСЧЕТА and САЛЬДОСЧЕТОВ both lead to
    // 42.
    const char* russian;  // "" when the row has none
};

// Every row of the built-in table, in table order.
const BuiltinCase kBuiltinCases[] = {
    {32, "ABS", "АБСОЛЮТНОЕЗНАЧЕНИЕ"},
    {33, "ADDMESSAGE", "ДОБАВИТЬСООБЩЕНИЕ"},
    {34, "ALLTRIM", "СЖАТЬПРОБЕЛЫ"},
    {35, "ANALITNAME", "ИМЯАНАЛИТИКИ"},
    {36, "ARRAYTOSTRING", "СТРОКАИЗМАССИВА"},
    {37, "APPEND", "ДОБАВИТЬСТРОКИ"},
    {38, "ASC", "КОДСИМВОЛА"},
    {39, "AT", "ПОЗИЦИЯ"},
    {40, "ATC", "ПОЗИЦИЯР"},
    {41, "BETWEEN", "МЕЖДУ"},
    {42, "BSSALDO", "САЛЬДОСЧЕТА"},
    {42, "BSSALDO", "САЛЬДОСЧЕТОВ"},
    {43, "BSTURNOVER", "ОБОРОТПОСЧЕТУ"},
    {43, "BSTURNOVER", "ОБОРОТПОСЧЕТАМ"},
    {44, "CHR", "СИМВОЛПОКОДУ"},
    {45, "CDOW", "ИМЯДНЯНЕДЕЛИ"},
    {46, "FILECLOSE", "ФАЙЛЗАКРЫТЬ"},
    {47, "FILEFINDCLOSE", "ФАЙЛЗАКОНЧИТЬПОИСК"},
    {48, "COMPARAMORDER", "ПОРЯДОКПАРАМЕТРОВ"},
    {49, "CONNECTION", "СОЕДИНЕНИЕ"},
    {50, "ADDCONNECTION", "ДОБАВИТЬСОЕДИНЕНИЕ"},
    {51, "BREAKCONNECTION", "РАЗОРВАТЬСОЕДИНЕНИЕ"},
    {52, "SELECTCONNECTION", "ВЫБРАТЬСОЕДИНЕНИЕ"},
    {53, "CONNECTSTRING", "СТРОКАСОЕДИНЕНИЯ"},
    {54, "CONSTANTSDATE", "ДАТАКОНСТАНТ"},
    {55, "ADDCONTEXT", "ДОБАВИТЬКОНТЕКСТ"},
    {56, "CONTEXTNAME", "ИМЯКОНТЕКСТА"},
    {57, "SELECTCONTEXT", "ВЫБРАТЬКОНТЕКСТ"},
    {58, "REMOVECONTEXT", "УДАЛИТЬКОНТЕКСТ"},
    {59, "FILECOPY", "ФАЙЛКОПИРОВАТЬ"},
    {60, "DIRECTORYCREATE", "КАТАЛОГСОЗДАТЬ"},
    {61, "CREATEINDEX", "СОЗДАТЬИНДЕКС"},
    {62, "FILECREATE", "ФАЙЛСОЗДАТЬ"},
    {63, "CREATEOBJECT", "СОЗДАТЬОБЪЕКТ"},
    {66, "CRYPTOGRAPHY", "ШИФРОВАНИЕ"},
    {67, "CERTIFICATES", "СПИСОКСЕРТИФИКАТОВ"},
    {68, "CTOD", "ДАТАИЗСТРОКИ"},
    {69, "DATE", "ДАТА"},
    {70, "DATEDIFF", "РАЗНИЦАДАТ"},
    {71, "DATETIME", "ДАТАВРЕМЯ"},
    {72, "DAY", "ДЕНЬ"},
    {73, "DEBUGGER", "ОТЛАДЧИК"},
    {74, "DECODEBS", "РАЗОБРАТЬБС"},
    {75, "DELETE", "УДАЛИТЬ"},
    {76, "FILEDELETE", "ФАЙЛУДАЛИТЬ"},
    {77, "DOW", "ДЕНЬНЕДЕЛИ"},
    {78, "DOWNLOAD", "ВЫГРУЗИТЬ"},
    {79, "DTOC", "СТРОКАИЗДАТЫ"},
    {80, "EMPTY", "ПУСТО"},
    {81, "ENVVAR", "ПОКРУЖЕНИЯ"},
    {82, "ENDOFVIEW", "КОНЕЦКОНТЕКСТА"},
    {83, "FILEEOF", "ФАЙЛКОНЕЦФАЙЛА"},
    {84, "EVALUATE", "ВЫЧИСЛИТЬ"},
    {85, "EVALUATERESTORE", "ВЫЧИСЛИТЕЛЬВОССТАНОВИТЬ"},
    {86, "EVALUATESAVE", "ВЫЧИСЛИТЕЛЬСОХРАНИТЬ"},
    {87, "EXPORTDATA", "ВЫГРУЗИТЬДАННЫЕ"},
    {88, "FIELDVALUE", "ЗНАЧЕНИЕПОЛЯ"},
    {89, "FIELDVALUETYPE", "ТИПЗНАЧЕНИЯПОЛЯ"},
    {90, "FILEEXISTS", "ФАЙЛ"},
    {91, "FILESLIST", "ФАЙЛСПИСОК"},
    {92, "FIND", "НАЙТИ"},
    {93, "FINDCONTINUE", "ПРОДОЛЖИТЬПОИСК"},
    {94, "FILEFINDFIRST", "ФАЙЛНАЙТИ"},
    {95, "FINDINDEX", "НАЙТИПОИНДЕКСУ"},
    {96, "FILFINDNEXT", "ФАЙЛНАЙТИСЛЕДУЮЩИЙ"},
    {97, "FILEPACK", "ФАЙЛУПАКОВАТЬ"},
    {98, "FILEWRITELOG", "ФАЙЛЗАПИСАТЬВЖУРНАЛ"},
    {99, "FILEUNPACK", "ФАЙЛРАСПАКОВАТЬ"},
    {100, "FORMAT", "ФОРМАТ"},
    {101, "FILEGETPOINTER", "ФАЙЛУКАЗАТЕЛЬ"},
    {102, "FILEGETSIZE", "ФАЙЛРАЗМЕР"},
    {103, "GETTEMPDIR", "ВРЕМЕННЫЙКАТАЛОГ"},
    {104, "GETWORD", "ПОЛУЧИТЬСЛОВО"},
    {105, "GETWORDPS", "ПОЛУЧИТЬСЛОВОПС"},
    {106, "GETXML", "СФОРМИРОВАТЬ_XML"},
    {107, "GETJSON", "СФОРМИРОВАТЬ_JSON"},
    {108, "GO", "ПЕРЕЙТИ"},
    {109, "GOBOTTOM", "ПЕРЕЙТИВКОНЕЦ"},
    {110, "GODAY", "ДОБАВИТЬДНИ"},
    {111, "GOMONTH", "ДОБАВИТЬМЕСЯЦЫ"},
    {112, "GOTOP", "ПЕРЕЙТИВНАЧАЛО"},
    {113, "GOYEAR", "ДОБАВИТЬГОДЫ"},
    {114, "INLIST", "ВСПИСКЕ"},
    {115, "INT", "ЦЕЛОЕ"},
    {116, "ISDIGIT", "ЯВЛЯЕТСЯЦИФРОЙ"},
    {117, "ISIDENTIFIER", "ЯВЛЯЕТСЯИДЕНТИФИКАТОРОМ"},
    {118, "ISSYMBOL", "ЯВЛЯЕТСЯСИМВОЛОМ"},
    {119, "ITEM", "ЭЛЕМЕНТ"},
    {120, "JSONDATA", "ДАННЫЕ_JSON"},
    {121, "JSONFIELD", "ПОЛЕ_JSON"},
    {122, "HOUR", "ЧАС"},
    {123, "LEFT", "ЛЕВСИМВ"},
    {124, "LEN", "ДЛИНА"},
    {125, "FILELINESCOUNT", "ФАЙЛКОЛИЧЕСТВОСТРОК"},
    {126, "LOADDATA", "ЗАГРУЗИТЬДАННЫЕ"},
    {127, "LOADRECORD", "ЧИТАТЬЗАПИСЬ"},
    {128, "LOWER", "СТРОЧНЫЕ"},
    {129, "LTRIM", "СЖАТЬПРОБЕЛЫЛЕВ"},
    {130, "MAX", "МАКС"},
    {131, "MD5", "МД5"},
    {132, "MESSAGEBOX", "СООБЩЕНИЕ"},
    {133, "MESSAGELOG", "ЖУРНАЛСООБЩЕНИЙ"},
    {134, "MIN", "МИН"},
    {135, "MINUTE", "МИНУТА"},
    {136, "MONTH", "МЕСЯЦ"},
    {137, "MONTHFIRSTDATE", "НАЧАЛОМЕСЯЦА"},
    {138, "MONTHLASTDATE", "КОНЕЦМЕСЯЦА"},
    {139, "MONTHNAME", "ИМЯМЕСЯЦА"},
    {140, "FILEOPEN", "ФАЙЛОТКРЫТЬ"},
    {141, "PADL", "ДОБАВИТЬПРОБЕЛЫЛЕВ"},
    {142, "PADR", "ДОБАВИТЬПРОБЕЛЫПРАВ"},
    {143, "PARSEXML", "РАЗОБРАТЬ_XML"},
    {144, "PDF417", "СФОРМИРОВАТЬ_PDF417"},
    {145, "POSTMESSAGE", "ПОСЛАТЬСООБЩЕНИЕ"},
    {146, "PROCESSEVENTS", "ОБРАБОТАТЬСОБЫТИЯ"},
    {147, "PROGRESSBAR", "ИНДИКАТОР"},
    {148, "TRANSLATENUMBER", "ПРОПИСЬ"},
    {149, "TRANSLATENUMBERRUR", "ПРОПИСЬРУБ"},
    {150, "QUARTER", "КВАРТАЛ"},
    {151, "QUERY", "ЗАПРОС"},
    {152, "RAND", "СЛУЧАЙНОЕЧИСЛО"},
    {153, "RAT", "ОБРАТНЫЙПОИСК"},
    {154, "FILEREAD", "ФАЙЛПРОЧИТАТЬ"},
    {155, "RECCOUNT", "КОЛИЧЕСТВОСТРОК"},
    {156, "RECNO", "НОМЕРСТРОКИ"},
    {157, "FILERENAME", "ФАЙЛПЕРЕИМЕНОВАТЬ"},
    {158, "REPLACE", "ИЗМЕНИТЬПОЛЕ"},
    {159, "REPLICATE", "КОПИРОВАТЬ"},
    {160, "RIGHT", "ПРАВСИМВ"},
    {161, "ROUND", "ОКРУГЛИТЬ"},
    {162, "RTRIM", "СЖАТЬПРОБЕЛЫПРАВ"},
    {163, "SECOND", "СЕКУНДА"},
    {164, "SELECTINDEX", "ВЫБРАТЬИНДЕКС"},
    {165, "FILESELECT", "ФАЙЛВЫБРАТЬ"},
    {166, "SENDMESSAGE", "ОТПРАВИТЬСООБЩЕНИЕ"},
    {167, "FILESETPOINTER", "ФАЙЛУСТАНОВИТЬУКАЗАТЕЛЬ"},
    {168, "SHELLEXECUTE", "ВЫПОЛНИТЬ"},
    {169, "SIGN", "ЗНАК"},
    {170, "SHA256", "ХЭШ256"},
    {171, "SKIP", "ПРОПУСТИТЬ"},
    {172, "SPACE", "ПРОБЕЛЫ"},
    {173, "SOCKETCLOSE", "СОКЕТЗАКРЫТЬ"},
    {174, "SOCKETCONNECT", "СОКЕТСОЕДИНИТЬ"},
    {175, "SOCKETRECIEVE", "СОКЕТПОЛУЧИТЬ"},
    {176, "SOCKETSEND", "СОКЕТПЕРЕДАТЬ"},
    {177, "STDA", ""},
    {178, "STDE", ""},
    {179, "STDF", ""},
    {180, "STR", "СТРОКА"},
    {181, "STRINGTOARRAY", "МАССИВИЗСТРОКИ"},
    {182, "STRTRAN", "ЗАМЕНИТЬ"},
    {183, "STRTRANC", "ЗАМЕНИТЬР"},
    {184, "SUBSTR", "ПОДСТРОКА"},
    {185, "SUBTOTAL", "ПОДИТОГ"},
    {186, "SYSTEMMESSAGE", "СИСТЕМНОЕСООБЩЕНИЕ"},
    {187, "TABLEAPPEND", "ТАБЛИЦАДОБАВИТЬЗАПИСЬ"},
    {188, "TABLEBIND", "ТАБЛИЦАПРИВЯЗАТЬПОЛЯ"},
    {189, "TABLECLOSE", "ТАБЛИЦАЗАКРЫТЬ"},
    {190, "TABLECLOSEINDEX", "ТАБЛИЦАЗАКРЫТЬИНДЕКС"},
    {191, "TABLECREATE", "ТАБЛИЦАСОЗДАТЬ"},
    {192, "TABLECREATEINDEX", "ТАБЛИЦАСОЗДАТЬИНДЕКС"},
    {193, "TABLEDELETE", "ТАБЛИЦАУДАЛИТЬЗАПИСЬ"},
    {194, "TABLEDOWNLOAD", "ТАБЛИЦАВЫГРУЗИТЬ"},
    {195, "TABLEDROP", "ТАБЛИЦАУДАЛИТЬФАЙЛ"},
    {196, "TABLEEOF", "ТАБЛИЦАКОНЕЦФАЙЛА"},
    {197, "TABLEFIELD", "ТАБЛИЦАЗНАЧЕНИЕПОЛЯ"},
    {198, "TABLEFIND", "ТАБЛИЦАНАЙТИ"},
    {199, "TABLEFINDCONTINUE", "ТАБЛИЦАПРОДОЛЖИТЬПОИСК"},
    {200, "TABLEFINDINDEX", "ТАБЛИЦАНАЙТИПОИНДЕКСУ"},
    {201, "TABLEGOTO", "ТАБЛИЦАПЕРЕЙТИ"},
    {202, "TABLEGOTOP", "ТАБЛИЦАПЕРЕЙТИВНАЧАЛО"},
    {203, "TABLEGOBOTTOM", "ТАБЛИЦАПЕРЕЙТИВКОНЕЦ"},
    {204, "TABLEINDEX", "ТАБЛИЦАВЫБРАТЬИНДЕКС"},
    {205, "TABLELOADRECORD", "ТАБЛИЦАЧИТАТЬЗАПИСЬ"},
    {206, "TABLEOPEN", "ТАБЛИЦАОТКРЫТЬ"},
    {207, "TABLEOPENINDEX", "ТАБЛИЦАОТКРЫТЬИНДЕКС"},
    {208, "TABLERECCOUNT", "ТАБЛИЦАКОЛИЧЕСТВОЗАПИСЕЙ"},
    {209, "TABLERECNO", "ТАБЛИЦАНОМЕРЗАПИСИ"},
    {210, "TABLEREPLACE", "ТАБЛИЦАИЗМЕНИТЬПОЛЕ"},
    {211, "TABLESKIP", "ТАБЛИЦАПРОПУСТИТЬ"},
    {212, "TABLEUPDATE", "ТАБЛИЦАОБНОВИТЬЗАПИСЬ"},
    {213, "TABLEUPLOAD", "ТАБЛИЦАЗАГРУЗИТЬ"},
    {214, "TEXT", "ТЕКСТ"},
    {215, "TICKCOUNT", "СИСТЕМНОЕВРЕМЯ"},
    {216, "TIME", "ВРЕМЯ"},
    {217, "TOARRAY", "ВМАССИВ"},
    {218, "THREAD", "ПОТОК"},
    {219, "TRANSLATE", "ПЕРЕКОДИРОВАТЬ"},
    {220, "TTOC", "СТРОКАИЗВРЕМЕНИ"},
    {221, "TTOD", "ДАТАИЗВРЕМЕНИ"},
    {222, "TYPE", "ТИП"},
    {223, "UNIQUENAME", "УНИКАЛЬНОЕИМЯ"},
    {224, "UPLOAD", "ЗАГРУЗИТЬ"},
    {225, "UPLOADJSON", "ЗАГРУЗИТЬJSON"},
    {226, "UPPER", "ПРОПИСНЫЕ"},
    {227, "VAL", "ЧИСЛО"},
    {228, "VAL64", "ЧИСЛО64"},
    {229, "WAIT", "ОЖИДАНИЕ"},
    {230, "WEEK", "НЕДЕЛЯ"},
    {231, "FILEWRITE", "ФАЙЛЗАПИСАТЬ"},
    {232, "FILEWRITESTRING", "ФАЙЛЗАПИСАТЬСТРОКУ"},
    {233, "YEAR", "ГОД"},
    {234, "FTPCONNECT", "ФТПСОЕДИНИТЬ"},
    {235, "FTPCLOSE", "ФТПЗАКРЫТЬ"},
    {236, "FTPPUTFILE", "ФТППЕРЕДАТЬФАЙЛ"},
    {237, "FTPGETFILE", "ФТППОЛУЧИТЬФАЙЛ"},
    {238, "FTPGETFILEBYTEMPLATE", "ФТППОЛУЧИТЬФАЙЛПОШАБЛОНУ"},
    {239, "FTPDELETEFILE", "ФТПУДАЛИТЬФАЙЛ"},
    {240, "FTPFILESCOUNT", "ФТПКОЛИЧЕСТВОФАЙЛОВ"},
    {241, "FTPSETCURRENTDIR", "ФТПУСТАНОВИТЬКАТАЛОГ"},
    {242, "FTPGETCURRENTDIR", "ФТПТЕКУЩИЙКАТАЛОГ"},
    {243, "FTPERROR", "ФТПОШИБКА"},
    {244, "FTPERRORTEXT", "ФТПТЕКСТОШИБКИ"},
    {245, "FTPCREATEDIRECTORY", "ФТПСОЗДАТЬКАТАЛОГ"},
    {246, "FTPDELETEDIRECTORY", "ФТПУДАЛИТЬКАТАЛОГ"},
    {247, "HTTPCONNECT", "HTTPСОЕДИНИТЬ"},
    {248, "HTTPCLOSE", "HTTPЗАКРЫТЬ"},
    {249, "HTTPGET", "HTTPПОЛУЧИТЬ"},
    {250, "HTTPPOST", "HTTPПОСЛАТЬ"},
    {251, "HTTPPUT", "HTTPОТПРАВИТЬ"},
    {252, "HTTPDELETE", "HTTPУДАЛИТЬ"},
    {253, "HTTPHEADERS", "HTTPЗАГОЛОВКИ"},
    {254, "HTTPOTHER", "HTTPПРОЧЕЕ"},
    {255, "HTTPTIMEOUT", "HTTPВРЕМЯОЖИДАНИЯ"},
    {256, "COMOPEN", "COMОТКРЫТЬ"},
    {257, "COMCLOSE", "COMЗАКРЫТЬ"},
    {258, "COMREAD", "COMПРОЧИТАТЬ"},
    {259, "COMWRITE", "COMЗАПИСАТЬ"},
};

// Checks the table in two ways. The lookups prove that each name resolves to its id, whatever the
// order of the rows. The walk over the stored rows then compares position by position, so a row
// that was moved fails here even though its names still resolve.
TEST(LangTablesTest, EveryBuiltinRowIsFoundUnderBothNames)
{
    // The 228 rows are 226 different ids plus the second rows of 42 and 43. A new built-in needs
    // its row in the list above and a new number here, and the id test below has its own count and
    // upper bound to change.
    ASSERT_EQ(std::size(kBuiltinCases), 228u);
    for (const BuiltinCase& c : kBuiltinCases) {
        EXPECT_EQ(CBuiltinNameTable::Lookup(c.english), c.id) << c.english;
        // Rows without a Russian name have nothing to look up. Their empty text gives 31, as
        // LookupEdgeCases expects, and not the row's id, so without this condition STDA, STDE and
        // STDF would fail.
        if (*c.russian) {
            EXPECT_EQ(CBuiltinNameTable::Lookup(c.russian), c.id) << c.english;
        }
    }
    // The stored table is the same list, closed by an empty row with id 31.
    for (int i = 0; i < kBuiltinNameCount; ++i) {
        // Texts are compared by content, since the two tables hold separate pointers. The position
        // matters: entry i here must be row i of the stored table.
        EXPECT_STREQ(kBuiltinNames[i].english, kBuiltinCases[i].english);
        EXPECT_STREQ(kBuiltinNames[i].russian, kBuiltinCases[i].russian);
        EXPECT_EQ(kBuiltinNames[i].id, kBuiltinCases[i].id);
    }
    // The closing row lies at index kBuiltinNameCount, so the stored array has one row more than
    // the count says, and reading it here stays in bounds.
    EXPECT_STREQ(kBuiltinNames[kBuiltinNameCount].english, "");
    // The same 31 that Lookup returns for an unknown name, so this id must never be given to a
    // real built-in.
    EXPECT_EQ(kBuiltinNames[kBuiltinNameCount].id, 31);
}

// Looks only at the hand-written list. It speaks for the real table because the test above holds
// the two equal.
TEST(LangTablesTest, BuiltinIdsCover32To259Except64And65)
{
    // A set drops the repeats of 42 and 43 and keeps the ids sorted, so its first and last
    // elements are the lowest and highest id.
    std::set<int> ids;
    for (const BuiltinCase& c : kBuiltinCases)
        ids.insert(c.id);
    // Together these checks leave no other gap: 32 to 259 is 228 values, and without 64 and 65
    // exactly 226 remain, which is the number of different ids found. A third missing id would
    // have to lower this count.
    EXPECT_EQ(ids.size(), 226u);
    EXPECT_EQ(*ids.begin(), 32);
    EXPECT_EQ(*ids.rbegin(), 259);
    EXPECT_FALSE(ids.count(64));
    EXPECT_FALSE(ids.count(65));
}

// Lookup matches the whole name exactly. LE and LENX both miss although LEN is 124, and the
// lower-case len and длина miss too, so a caller has to pass the name in upper case.
TEST(LangTablesTest, LookupEdgeCases)
{
    // Hits and misses are mixed, with 31 marking a miss. The spelling stored in the table is the
    // one that counts: FILFINDNEXT gives 96, while FILEFINDNEXT gives 31.
    const struct {
        const char* name;
        int id;
    } cases[] = {
        {"ДЛИНА", 124},
        {"LEN", 124},
        {"BSSALDO", 42},
        {"САЛЬДОСЧЕТА", 42},
        {"САЛЬДОСЧЕТОВ", 42},
        {"ОБОРОТПОСЧЕТАМ", 43},
        {"FILFINDNEXT", 96},
        {"SOCKETRECIEVE", 175},
        {"FILEFINDNEXT", 31},
        {"SOCKETRECEIVE", 31},
        {"len", 31},
        {"длина", 31},
        {"", 31},
        {"LE", 31},
        {"LENX", 31},
        {"STDA", 177},
        {"СФОРМИРОВАТЬ_XML", 106},
        {"HTTPСОЕДИНИТЬ", 247},
        {"FILEREAD", 154},
        {"COMЗАПИСАТЬ", 259},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBuiltinNameTable::Lookup(c.name), c.id) << c.name;
    // A null name is allowed and counts as unknown, so Lookup has to test the pointer before it
    // reads any character.
    EXPECT_EQ(CBuiltinNameTable::Lookup(nullptr), 31);
}

// Fixes text, id, precedence and position of each operator. Position and id are different numbers:
// "+=" is found at position 20, and the row there has id 17.
TEST(LangTablesTest, OperatorTableInSearchOrder)
{
    // Each entry is text, id, precedence. Different spellings of one operator share both numbers:
    // AND, И and && are all id 13 with precedence 2. Precedence runs from 0 for the assignments to
    // 6 for operators such as "!" and "++"; "*" has 5 and "+" has 4. The bitwise "&", "|" and "^"
    // also have 5, the level of "*", unlike in C.
    const EvalOperatorRow expected[] = {
        {"+", 1, 4},    {"-", 2, 4},    {"*", 3, 5},    {"/", 4, 5},   {"%", 5, 5},    {">", 6, 3},   {"<", 7, 3},
        {"<=", 8, 3},   {"=<", 8, 3},   {">=", 9, 3},   {"=>", 9, 3},  {"==", 10, 3},  {"!=", 11, 3}, {"<>", 11, 3},
        {"!", 12, 6},   {"NOT", 12, 6}, {"AND", 13, 2}, {"OR", 14, 1}, {"XOR", 15, 1}, {"=", 16, 0},  {"+=", 17, 0},
        {"-=", 18, 0},  {"*=", 19, 0},  {"/=", 20, 0},  {"$", 21, 5},  {"++", 22, 6},  {"--", 23, 6}, {"И", 13, 2},
        {"ИЛИ", 14, 1}, {"НЕ", 12, 6},  {"&&", 13, 2},  {"||", 14, 1}, {"^^", 24, 6},  {"&", 25, 5},  {"|", 26, 5},
        {"^", 27, 5},   {"&=", 28, 0},  {"|=", 29, 0},  {"^=", 30, 0},
    };
    // An assertion that ends the test, because the loop below indexes both arrays with one counter
    // and would run past the shorter one if the sizes differed.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(kEvalOperatorCount));
    for (int i = 0; i < kEvalOperatorCount; ++i) {
        // Getting exactly i back also shows that no earlier row has the same text, since a search
        // from the top would stop there and return a smaller position.
        EXPECT_EQ(FindOperator(expected[i].text), i) << expected[i].text;
        EXPECT_EQ(kEvalOperators[i].id, expected[i].id) << expected[i].text;
        EXPECT_EQ(kEvalOperators[i].precedence, expected[i].precedence) << expected[i].text;
    }
    // Only a complete operator matches: "+++" and "=-" begin with known operators and still give
    // -1. The word operators are case-sensitive, so "not" and "и" miss where NOT and И are found.
    for (const char* unknown : {"", "not", "=-", "+++", "=!", "**", "и"})
        EXPECT_EQ(FindOperator(unknown), -1) << unknown;
}

// Order is part of what is tested here, because one text, ПРЕРВАТЬ, stands on two rows with
// different ids, and the search order decides which of them counts.
TEST(LangTablesTest, KeywordTableInSearchOrder)
{
    // Each entry is text and id. Words with one id are the same keyword to the language: "{" is
    // BEGIN with 260 and "}" is END with 262. ЕСЛИ carries the 264 of IIF, not the 263 of IF.
    // ПРЕРВАТЬ appears at position 8 with 267 and again at position 30 with 277.
    const EvalKeywordRow expected[] = {
        {"IF", 263},         {"IIF", 264},     {"ЕСЛИ", 264},       {"WHILE", 265},          {"ПОКА", 265},
        {"FOR", 276},        {"ЦИКЛ", 276},    {"BREAK", 267},      {"ПРЕРВАТЬ", 267},       {"CONTINUE", 268},
        {"ПРОДОЛЖИТЬ", 268}, {"TRY", 266},     {"ПОПЫТКА", 266},    {"BEGIN", 260},          {"END", 262},
        {"{", 260},          {"}", 262},       {"RETURN", 269},     {"PUBLIC", 270},         {"FUNCTION", 271},
        {"ФУНКЦИЯ", 271},    {"CONCEPT", 272}, {"ПОНЯТИЕ", 272},    {"CONSTANT", 273},       {"КОНСТАНТА", 273},
        {"OBJECT", 274},     {"ОБЪЕКТ", 274},  {"BREAKPOINT", 261}, {"ТОЧКАОСТАНОВКИ", 261}, {"THROW", 277},
        {"ПРЕРВАТЬ", 277},
    };
    // Equal sizes are required before the loop, which reads both arrays at the same index.
    ASSERT_EQ(std::size(expected), static_cast<size_t>(kEvalKeywordCount));
    for (int i = 0; i < kEvalKeywordCount; ++i) {
        // The row text is compared directly and not through FindKeyword as the operator test does
        // with FindOperator: for the second ПРЕРВАТЬ, at position 30, the search would return 8
        // and the check would fail.
        EXPECT_STREQ(kEvalKeywords[i].text, expected[i].text);
        EXPECT_EQ(kEvalKeywords[i].id, expected[i].id) << expected[i].text;
    }
    // The first match wins: ПРЕРВАТЬ is always BREAK.
    EXPECT_EQ(kEvalKeywords[FindKeyword("ПРЕРВАТЬ")].id, 267);
    // Only English: IF, RETURN, PUBLIC, BEGIN, END; ELSE and CATCH are no keywords.
    for (const char* word : {"ЕСЛИИНАЧЕ", "ВОЗВРАТ", "НАЧАЛО", "КОНЕЦ", "ELSE", "CATCH", "if", "THEN"})
        EXPECT_EQ(FindKeyword(word), -1) << word;
}
}  // namespace
