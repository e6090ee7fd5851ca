/*
 * Holds the vocabulary of the script language and the searches that turn a word or sign into a
 * number. Operators, keywords and built-in functions each have a table where several spellings can
 * share one number. The first two tables are scanned from the top and yield a row index, while
 * built-in names go through a hash map, filled from their table on first use, and yield the id
 * itself. The numbers do not overlap: operators take 1 to 30, built-ins 32 to 259 and keywords 260
 * to 277. Matching is by exact bytes, so words must arrive in upper case.
 */
#include "script/langtables.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

// Spellings with the same first number are one operator: "<=" and "=<" are both 8, and "AND", "И"
// and "&&" are all 13. The second number is a level: 0 for the assignments, 1 for OR and XOR, 2
// for AND, 3 for comparisons, 4 for + and -, 5 for * and /, 6 for NOT, ++ and --. Note that "&",
// "|" and "^" stand at 5 beside "*", far from "&&" and "||". The table has no end row, so a new
// operator needs kEvalOperatorCount raised with it; a count above the real rows would leave zeroed
// ones for FindOperator to read.
const EvalOperatorRow kEvalOperators[kEvalOperatorCount] = {
    {"+", 1, 4},    {"-", 2, 4},    {"*", 3, 5},    {"/", 4, 5},   {"%", 5, 5},    {">", 6, 3},   {"<", 7, 3},
    {"<=", 8, 3},   {"=<", 8, 3},   {">=", 9, 3},   {"=>", 9, 3},  {"==", 10, 3},  {"!=", 11, 3}, {"<>", 11, 3},
    {"!", 12, 6},   {"NOT", 12, 6}, {"AND", 13, 2}, {"OR", 14, 1}, {"XOR", 15, 1}, {"=", 16, 0},  {"+=", 17, 0},
    {"-=", 18, 0},  {"*=", 19, 0},  {"/=", 20, 0},  {"$", 21, 5},  {"++", 22, 6},  {"--", 23, 6}, {"И", 13, 2},
    {"ИЛИ", 14, 1}, {"НЕ", 12, 6},  {"&&", 13, 2},  {"||", 14, 1}, {"^^", 24, 6},  {"&", 25, 5},  {"|", 26, 5},
    {"^", 27, 5},   {"&=", 28, 0},  {"|=", 29, 0},  {"^=", 30, 0},
};

// Words and signs can mean the same keyword: "BEGIN" and "{" are both 260, "END" and "}" both 262.
// "ЕСЛИ" shares 264 with "IIF", while "IF" alone has 263. The rows are not sorted by number, so a
// number cannot serve as an index into the table. Order matters in one way: FindKeyword stops at
// the first match, so for a text that stands in two rows the upper one decides. As with the
// operators, the count must match the rows.
const EvalKeywordRow kEvalKeywords[kEvalKeywordCount] = {
    {"IF", 263},         {"IIF", 264},     {"ЕСЛИ", 264},       {"WHILE", 265},          {"ПОКА", 265},
    {"FOR", 276},        {"ЦИКЛ", 276},    {"BREAK", 267},      {"ПРЕРВАТЬ", 267},       {"CONTINUE", 268},
    {"ПРОДОЛЖИТЬ", 268}, {"TRY", 266},     {"ПОПЫТКА", 266},    {"BEGIN", 260},          {"END", 262},
    {"{", 260},          {"}", 262},       {"RETURN", 269},     {"PUBLIC", 270},         {"FUNCTION", 271},
    {"ФУНКЦИЯ", 271},    {"CONCEPT", 272}, {"ПОНЯТИЕ", 272},    {"CONSTANT", 273},       {"КОНСТАНТА", 273},
    {"OBJECT", 274},     {"ОБЪЕКТ", 274},  {"BREAKPOINT", 261}, {"ТОЧКАОСТАНОВКИ", 261}, {"THROW", 277},
    {"ПРЕРВАТЬ", 277},
};

// Each row gives an English name, a Russian name and the id both lead to. A second Russian name
// for a function takes another row with the same English name and id, as with BSSALDO, where
// "САЛЬДОСЧЕТА" and "САЛЬДОСЧЕТОВ" both give 42. The Russian name may be empty, as for STDA, but
// an empty English name ends the table: the last row, the extra one in the array size, is that
// mark, and new rows must go above it. The spellings are the lookup keys, so changing one makes
// scripts that use the old form miss the function.
const BuiltinNameRow kBuiltinNames[kBuiltinNameCount + 1] = {
    {"ABS", "АБСОЛЮТНОЕЗНАЧЕНИЕ", 32},
    {"ADDMESSAGE", "ДОБАВИТЬСООБЩЕНИЕ", 33},
    {"ALLTRIM", "СЖАТЬПРОБЕЛЫ", 34},
    {"ANALITNAME", "ИМЯАНАЛИТИКИ", 35},
    {"ARRAYTOSTRING", "СТРОКАИЗМАССИВА", 36},
    {"APPEND", "ДОБАВИТЬСТРОКИ", 37},
    {"ASC", "КОДСИМВОЛА", 38},
    {"AT", "ПОЗИЦИЯ", 39},
    {"ATC", "ПОЗИЦИЯР", 40},
    {"BETWEEN", "МЕЖДУ", 41},
    {"BSSALDO", "САЛЬДОСЧЕТА", 42},
    {"BSSALDO", "САЛЬДОСЧЕТОВ", 42},
    {"BSTURNOVER", "ОБОРОТПОСЧЕТУ", 43},
    {"BSTURNOVER", "ОБОРОТПОСЧЕТАМ", 43},
    {"CHR", "СИМВОЛПОКОДУ", 44},
    {"CDOW", "ИМЯДНЯНЕДЕЛИ", 45},
    {"FILECLOSE", "ФАЙЛЗАКРЫТЬ", 46},
    {"FILEFINDCLOSE", "ФАЙЛЗАКОНЧИТЬПОИСК", 47},
    {"COMPARAMORDER", "ПОРЯДОКПАРАМЕТРОВ", 48},
    {"CONNECTION", "СОЕДИНЕНИЕ", 49},
    {"ADDCONNECTION", "ДОБАВИТЬСОЕДИНЕНИЕ", 50},
    {"BREAKCONNECTION", "РАЗОРВАТЬСОЕДИНЕНИЕ", 51},
    {"SELECTCONNECTION", "ВЫБРАТЬСОЕДИНЕНИЕ", 52},
    {"CONNECTSTRING", "СТРОКАСОЕДИНЕНИЯ", 53},
    {"CONSTANTSDATE", "ДАТАКОНСТАНТ", 54},
    {"ADDCONTEXT", "ДОБАВИТЬКОНТЕКСТ", 55},
    {"CONTEXTNAME", "ИМЯКОНТЕКСТА", 56},
    {"SELECTCONTEXT", "ВЫБРАТЬКОНТЕКСТ", 57},
    {"REMOVECONTEXT", "УДАЛИТЬКОНТЕКСТ", 58},
    {"FILECOPY", "ФАЙЛКОПИРОВАТЬ", 59},
    {"DIRECTORYCREATE", "КАТАЛОГСОЗДАТЬ", 60},
    {"CREATEINDEX", "СОЗДАТЬИНДЕКС", 61},
    {"FILECREATE", "ФАЙЛСОЗДАТЬ", 62},
    {"CREATEOBJECT", "СОЗДАТЬОБЪЕКТ", 63},
    {"CRYPTOGRAPHY", "ШИФРОВАНИЕ", 66},
    {"CERTIFICATES", "СПИСОКСЕРТИФИКАТОВ", 67},
    {"CTOD", "ДАТАИЗСТРОКИ", 68},
    {"DATE", "ДАТА", 69},
    {"DATEDIFF", "РАЗНИЦАДАТ", 70},
    {"DATETIME", "ДАТАВРЕМЯ", 71},
    {"DAY", "ДЕНЬ", 72},
    {"DEBUGGER", "ОТЛАДЧИК", 73},
    {"DECODEBS", "РАЗОБРАТЬБС", 74},
    {"DELETE", "УДАЛИТЬ", 75},
    {"FILEDELETE", "ФАЙЛУДАЛИТЬ", 76},
    {"DOW", "ДЕНЬНЕДЕЛИ", 77},
    {"DOWNLOAD", "ВЫГРУЗИТЬ", 78},
    {"DTOC", "СТРОКАИЗДАТЫ", 79},
    {"EMPTY", "ПУСТО", 80},
    {"ENVVAR", "ПОКРУЖЕНИЯ", 81},
    {"ENDOFVIEW", "КОНЕЦКОНТЕКСТА", 82},
    {"FILEEOF", "ФАЙЛКОНЕЦФАЙЛА", 83},
    {"EVALUATE", "ВЫЧИСЛИТЬ", 84},
    {"EVALUATERESTORE", "ВЫЧИСЛИТЕЛЬВОССТАНОВИТЬ", 85},
    {"EVALUATESAVE", "ВЫЧИСЛИТЕЛЬСОХРАНИТЬ", 86},
    {"EXPORTDATA", "ВЫГРУЗИТЬДАННЫЕ", 87},
    {"FIELDVALUE", "ЗНАЧЕНИЕПОЛЯ", 88},
    {"FIELDVALUETYPE", "ТИПЗНАЧЕНИЯПОЛЯ", 89},
    {"FILEEXISTS", "ФАЙЛ", 90},
    {"FILESLIST", "ФАЙЛСПИСОК", 91},
    {"FIND", "НАЙТИ", 92},
    {"FINDCONTINUE", "ПРОДОЛЖИТЬПОИСК", 93},
    {"FILEFINDFIRST", "ФАЙЛНАЙТИ", 94},
    {"FINDINDEX", "НАЙТИПОИНДЕКСУ", 95},
    {"FILFINDNEXT", "ФАЙЛНАЙТИСЛЕДУЮЩИЙ", 96},
    {"FILEPACK", "ФАЙЛУПАКОВАТЬ", 97},
    {"FILEWRITELOG", "ФАЙЛЗАПИСАТЬВЖУРНАЛ", 98},
    {"FILEUNPACK", "ФАЙЛРАСПАКОВАТЬ", 99},
    {"FORMAT", "ФОРМАТ", 100},
    {"FILEGETPOINTER", "ФАЙЛУКАЗАТЕЛЬ", 101},
    {"FILEGETSIZE", "ФАЙЛРАЗМЕР", 102},
    {"GETTEMPDIR", "ВРЕМЕННЫЙКАТАЛОГ", 103},
    {"GETWORD", "ПОЛУЧИТЬСЛОВО", 104},
    {"GETWORDPS", "ПОЛУЧИТЬСЛОВОПС", 105},
    {"GETXML", "СФОРМИРОВАТЬ_XML", 106},
    {"GETJSON", "СФОРМИРОВАТЬ_JSON", 107},
    {"GO", "ПЕРЕЙТИ", 108},
    {"GOBOTTOM", "ПЕРЕЙТИВКОНЕЦ", 109},
    {"GODAY", "ДОБАВИТЬДНИ", 110},
    {"GOMONTH", "ДОБАВИТЬМЕСЯЦЫ", 111},
    {"GOTOP", "ПЕРЕЙТИВНАЧАЛО", 112},
    {"GOYEAR", "ДОБАВИТЬГОДЫ", 113},
    {"INLIST", "ВСПИСКЕ", 114},
    {"INT", "ЦЕЛОЕ", 115},
    {"ISDIGIT", "ЯВЛЯЕТСЯЦИФРОЙ", 116},
    {"ISIDENTIFIER", "ЯВЛЯЕТСЯИДЕНТИФИКАТОРОМ", 117},
    {"ISSYMBOL", "ЯВЛЯЕТСЯСИМВОЛОМ", 118},
    {"ITEM", "ЭЛЕМЕНТ", 119},
    {"JSONDATA", "ДАННЫЕ_JSON", 120},
    {"JSONFIELD", "ПОЛЕ_JSON", 121},
    {"HOUR", "ЧАС", 122},
    {"LEFT", "ЛЕВСИМВ", 123},
    {"LEN", "ДЛИНА", 124},
    {"FILELINESCOUNT", "ФАЙЛКОЛИЧЕСТВОСТРОК", 125},
    {"LOADDATA", "ЗАГРУЗИТЬДАННЫЕ", 126},
    {"LOADRECORD", "ЧИТАТЬЗАПИСЬ", 127},
    {"LOWER", "СТРОЧНЫЕ", 128},
    {"LTRIM", "СЖАТЬПРОБЕЛЫЛЕВ", 129},
    {"MAX", "МАКС", 130},
    {"MD5", "МД5", 131},
    {"MESSAGEBOX", "СООБЩЕНИЕ", 132},
    {"MESSAGELOG", "ЖУРНАЛСООБЩЕНИЙ", 133},
    {"MIN", "МИН", 134},
    {"MINUTE", "МИНУТА", 135},
    {"MONTH", "МЕСЯЦ", 136},
    {"MONTHFIRSTDATE", "НАЧАЛОМЕСЯЦА", 137},
    {"MONTHLASTDATE", "КОНЕЦМЕСЯЦА", 138},
    {"MONTHNAME", "ИМЯМЕСЯЦА", 139},
    {"FILEOPEN", "ФАЙЛОТКРЫТЬ", 140},
    {"PADL", "ДОБАВИТЬПРОБЕЛЫЛЕВ", 141},
    {"PADR", "ДОБАВИТЬПРОБЕЛЫПРАВ", 142},
    {"PARSEXML", "РАЗОБРАТЬ_XML", 143},
    {"PDF417", "СФОРМИРОВАТЬ_PDF417", 144},
    {"POSTMESSAGE", "ПОСЛАТЬСООБЩЕНИЕ", 145},
    {"PROCESSEVENTS", "ОБРАБОТАТЬСОБЫТИЯ", 146},
    {"PROGRESSBAR", "ИНДИКАТОР", 147},
    {"TRANSLATENUMBER", "ПРОПИСЬ", 148},
    {"TRANSLATENUMBERRUR", "ПРОПИСЬРУБ", 149},
    {"QUARTER", "КВАРТАЛ", 150},
    {"QUERY", "ЗАПРОС", 151},
    {"RAND", "СЛУЧАЙНОЕЧИСЛО", 152},
    {"RAT", "ОБРАТНЫЙПОИСК", 153},
    {"FILEREAD", "ФАЙЛПРОЧИТАТЬ", 154},
    {"RECCOUNT", "КОЛИЧЕСТВОСТРОК", 155},
    {"RECNO", "НОМЕРСТРОКИ", 156},
    {"FILERENAME", "ФАЙЛПЕРЕИМЕНОВАТЬ", 157},
    {"REPLACE", "ИЗМЕНИТЬПОЛЕ", 158},
    {"REPLICATE", "КОПИРОВАТЬ", 159},
    {"RIGHT", "ПРАВСИМВ", 160},
    {"ROUND", "ОКРУГЛИТЬ", 161},
    {"RTRIM", "СЖАТЬПРОБЕЛЫПРАВ", 162},
    {"SECOND", "СЕКУНДА", 163},
    {"SELECTINDEX", "ВЫБРАТЬИНДЕКС", 164},
    {"FILESELECT", "ФАЙЛВЫБРАТЬ", 165},
    {"SENDMESSAGE", "ОТПРАВИТЬСООБЩЕНИЕ", 166},
    {"FILESETPOINTER", "ФАЙЛУСТАНОВИТЬУКАЗАТЕЛЬ", 167},
    {"SHELLEXECUTE", "ВЫПОЛНИТЬ", 168},
    {"SIGN", "ЗНАК", 169},
    {"SHA256", "ХЭШ256", 170},
    {"SKIP", "ПРОПУСТИТЬ", 171},
    {"SPACE", "ПРОБЕЛЫ", 172},
    {"SOCKETCLOSE", "СОКЕТЗАКРЫТЬ", 173},
    {"SOCKETCONNECT", "СОКЕТСОЕДИНИТЬ", 174},
    {"SOCKETRECIEVE", "СОКЕТПОЛУЧИТЬ", 175},
    {"SOCKETSEND", "СОКЕТПЕРЕДАТЬ", 176},
    {"STDA", "", 177},
    {"STDE", "", 178},
    {"STDF", "", 179},
    {"STR", "СТРОКА", 180},
    {"STRINGTOARRAY", "МАССИВИЗСТРОКИ", 181},
    {"STRTRAN", "ЗАМЕНИТЬ", 182},
    {"STRTRANC", "ЗАМЕНИТЬР", 183},
    {"SUBSTR", "ПОДСТРОКА", 184},
    {"SUBTOTAL", "ПОДИТОГ", 185},
    {"SYSTEMMESSAGE", "СИСТЕМНОЕСООБЩЕНИЕ", 186},
    {"TABLEAPPEND", "ТАБЛИЦАДОБАВИТЬЗАПИСЬ", 187},
    {"TABLEBIND", "ТАБЛИЦАПРИВЯЗАТЬПОЛЯ", 188},
    {"TABLECLOSE", "ТАБЛИЦАЗАКРЫТЬ", 189},
    {"TABLECLOSEINDEX", "ТАБЛИЦАЗАКРЫТЬИНДЕКС", 190},
    {"TABLECREATE", "ТАБЛИЦАСОЗДАТЬ", 191},
    {"TABLECREATEINDEX", "ТАБЛИЦАСОЗДАТЬИНДЕКС", 192},
    {"TABLEDELETE", "ТАБЛИЦАУДАЛИТЬЗАПИСЬ", 193},
    {"TABLEDOWNLOAD", "ТАБЛИЦАВЫГРУЗИТЬ", 194},
    {"TABLEDROP", "ТАБЛИЦАУДАЛИТЬФАЙЛ", 195},
    {"TABLEEOF", "ТАБЛИЦАКОНЕЦФАЙЛА", 196},
    {"TABLEFIELD", "ТАБЛИЦАЗНАЧЕНИЕПОЛЯ", 197},
    {"TABLEFIND", "ТАБЛИЦАНАЙТИ", 198},
    {"TABLEFINDCONTINUE", "ТАБЛИЦАПРОДОЛЖИТЬПОИСК", 199},
    {"TABLEFINDINDEX", "ТАБЛИЦАНАЙТИПОИНДЕКСУ", 200},
    {"TABLEGOTO", "ТАБЛИЦАПЕРЕЙТИ", 201},
    {"TABLEGOTOP", "ТАБЛИЦАПЕРЕЙТИВНАЧАЛО", 202},
    {"TABLEGOBOTTOM", "ТАБЛИЦАПЕРЕЙТИВКОНЕЦ", 203},
    {"TABLEINDEX", "ТАБЛИЦАВЫБРАТЬИНДЕКС", 204},
    {"TABLELOADRECORD", "ТАБЛИЦАЧИТАТЬЗАПИСЬ", 205},
    {"TABLEOPEN", "ТАБЛИЦАОТКРЫТЬ", 206},
    {"TABLEOPENINDEX", "ТАБЛИЦАОТКРЫТЬИНДЕКС", 207},
    {"TABLERECCOUNT", "ТАБЛИЦАКОЛИЧЕСТВОЗАПИСЕЙ", 208},
    {"TABLERECNO", "ТАБЛИЦАНОМЕРЗАПИСИ", 209},
    {"TABLEREPLACE", "ТАБЛИЦАИЗМЕНИТЬПОЛЕ", 210},
    {"TABLESKIP", "ТАБЛИЦАПРОПУСТИТЬ", 211},
    {"TABLEUPDATE", "ТАБЛИЦАОБНОВИТЬЗАПИСЬ", 212},
    {"TABLEUPLOAD", "ТАБЛИЦАЗАГРУЗИТЬ", 213},
    {"TEXT", "ТЕКСТ", 214},
    {"TICKCOUNT", "СИСТЕМНОЕВРЕМЯ", 215},
    {"TIME", "ВРЕМЯ", 216},
    {"TOARRAY", "ВМАССИВ", 217},
    {"THREAD", "ПОТОК", 218},
    {"TRANSLATE", "ПЕРЕКОДИРОВАТЬ", 219},
    {"TTOC", "СТРОКАИЗВРЕМЕНИ", 220},
    {"TTOD", "ДАТАИЗВРЕМЕНИ", 221},
    {"TYPE", "ТИП", 222},
    {"UNIQUENAME", "УНИКАЛЬНОЕИМЯ", 223},
    {"UPLOAD", "ЗАГРУЗИТЬ", 224},
    {"UPLOADJSON", "ЗАГРУЗИТЬJSON", 225},
    {"UPPER", "ПРОПИСНЫЕ", 226},
    {"VAL", "ЧИСЛО", 227},
    {"VAL64", "ЧИСЛО64", 228},
    {"WAIT", "ОЖИДАНИЕ", 229},
    {"WEEK", "НЕДЕЛЯ", 230},
    {"FILEWRITE", "ФАЙЛЗАПИСАТЬ", 231},
    {"FILEWRITESTRING", "ФАЙЛЗАПИСАТЬСТРОКУ", 232},
    {"YEAR", "ГОД", 233},
    {"FTPCONNECT", "ФТПСОЕДИНИТЬ", 234},
    {"FTPCLOSE", "ФТПЗАКРЫТЬ", 235},
    {"FTPPUTFILE", "ФТППЕРЕДАТЬФАЙЛ", 236},
    {"FTPGETFILE", "ФТППОЛУЧИТЬФАЙЛ", 237},
    {"FTPGETFILEBYTEMPLATE", "ФТППОЛУЧИТЬФАЙЛПОШАБЛОНУ", 238},
    {"FTPDELETEFILE", "ФТПУДАЛИТЬФАЙЛ", 239},
    {"FTPFILESCOUNT", "ФТПКОЛИЧЕСТВОФАЙЛОВ", 240},
    {"FTPSETCURRENTDIR", "ФТПУСТАНОВИТЬКАТАЛОГ", 241},
    {"FTPGETCURRENTDIR", "ФТПТЕКУЩИЙКАТАЛОГ", 242},
    {"FTPERROR", "ФТПОШИБКА", 243},
    {"FTPERRORTEXT", "ФТПТЕКСТОШИБКИ", 244},
    {"FTPCREATEDIRECTORY", "ФТПСОЗДАТЬКАТАЛОГ", 245},
    {"FTPDELETEDIRECTORY", "ФТПУДАЛИТЬКАТАЛОГ", 246},
    {"HTTPCONNECT", "HTTPСОЕДИНИТЬ", 247},
    {"HTTPCLOSE", "HTTPЗАКРЫТЬ", 248},
    {"HTTPGET", "HTTPПОЛУЧИТЬ", 249},
    {"HTTPPOST", "HTTPПОСЛАТЬ", 250},
    {"HTTPPUT", "HTTPОТПРАВИТЬ", 251},
    {"HTTPDELETE", "HTTPУДАЛИТЬ", 252},
    {"HTTPHEADERS", "HTTPЗАГОЛОВКИ", 253},
    {"HTTPOTHER", "HTTPПРОЧЕЕ", 254},
    {"HTTPTIMEOUT", "HTTPВРЕМЯОЖИДАНИЯ", 255},
    {"COMOPEN", "COMОТКРЫТЬ", 256},
    {"COMCLOSE", "COMЗАКРЫТЬ", 257},
    {"COMREAD", "COMПРОЧИТАТЬ", 258},
    {"COMWRITE", "COMЗАПИСАТЬ", 259},
    {"", "", 31},
};

// Returns the row's index, not the operator's number: "AND" gives 16, "И" 27 and "&&" 30, and the
// caller reads 13 from any of these rows. Null or an unknown text gives -1, which must be checked
// before indexing the table. Index 0 is a valid answer, for "+".
int FindOperator(const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < kEvalOperatorCount; ++i)
        if (std::strcmp(kEvalOperators[i].text, text) == 0)
            return i;
    return -1;
}

// Works like FindOperator: "WHILE" gives index 3 and "ПОКА" index 4, and both rows hold 265. Since
// "IF" is row 0, a caller has to compare with -1 and not test for zero.
int FindKeyword(const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < kEvalKeywordCount; ++i)
        if (std::strcmp(kEvalKeywords[i].text, text) == 0)
            return i;
    return -1;
}

namespace {
// The dictionary: names compared by bytes, whole names only; the rows'
// texts are static, so the map keeps views of them.
class BuiltinDictionary {
public:
    BuiltinDictionary()
    {
        // Two names per row is the upper bound, so the map does not rehash while it is filled;
        // empty and repeated names leave some of the room unused.
        m_names.reserve(2 * kBuiltinNameCount);
        // Stops at the end row and not at kBuiltinNameCount, so a row with an empty English name
        // in the middle would hide all rows below it.
        for (const BuiltinNameRow* row = kBuiltinNames; row->english[0] != 0; ++row) {
            Add(row->english, row->id);
            // Both languages share one map, so a Russian name equal to a name already added would
            // keep the earlier id.
            Add(row->russian, row->id);
        }
    }

    int32_t Find(const char* name) const
    {
        // Answered before a view is made, because a string_view cannot be built from a null
        // pointer.
        if (!name || !*name)
            return kNotBuiltin;
        const auto found = m_names.find(std::string_view(name));
        return found == m_names.end() ? kNotBuiltin : found->second;
    }

private:
    void Add(const char* name, int32_t id)
    {
        // Empty Russian names are never looked up; a repeated English name
        // keeps the id of its first row.
        if (*name)
            m_names.emplace(std::string_view(name), id);
    }

    // Written only by the constructor. Afterwards Find just reads it, so lookups from several
    // threads need no lock.
    std::unordered_map<std::string_view, int32_t> m_names;
};
}  // namespace

// Gives the id itself, unlike the two searches above: "ABS" and "АБСОЛЮТНОЕЗНАЧЕНИЕ" both give 32,
// while "abs", null and an empty name give kNotBuiltin.
int32_t CBuiltinNameTable::Lookup(const char* name)
{
    // Made once, whole; a making that ran out of memory is tried again on
    // the next lookup, and this one finds no built-in.
    try {
        // The language makes a local static once even if threads arrive together: the others wait
        // for the first. If the constructor throws, the object counts as not made, which is what
        // allows the next call to try again.
        static const BuiltinDictionary dictionary;
        return dictionary.Find(name);
    } catch (const std::bad_alloc&) {
        // The caller cannot tell this from an unknown name. Only a lack of memory is handled here;
        // another exception would pass through.
        return kNotBuiltin;
    }
}
