// The message catalogue of the expression language: numbered messages of
// the compiler (F), of the run time (E), warnings (W) and the system
// message S000. The error log of core formats its entries from it, so the
// table lives in this header alone and core links without the script
// library.
#pragma once

#include <cstdint>

struct EvalMessageEntry {
    const char* code;
    const char* format;  // printf format with at most two "%s"
    int32_t argumentCount;
};

inline constexpr int kEvalMessageCount = 38;  // the empty end row included

inline constexpr EvalMessageEntry kEvalMessages[kEvalMessageCount] = {
    {"S000", "Превышено максимально разрешенное количество сообщений", 0},
    {"F001", "Неизвестная унарная операция '%s'", 1},
    {"F002", "Ошибка со скобками", 0},
    {"F003", "Недостаточно памяти '%s'", 1},
    {"F004", "Синтаксическая ошибка около '%s'", 1},
    {"F005", "Ошибка в ключевом слове '%s'", 1},
    {"F006", "Неожиданный конец блока", 0},
    {"F007", "Неожиданный конец текста", 0},
    {"E001", "Неизвестная переменная, массив или понятие '%s'", 1},
    {"E002", "Неизвестная функция", 0},
    {"E003", "Неправильное количество или тип параметров функции '%s'", 1},
    {"E004", "Ошибка выполнения SQL запроса.", 0},
    {"E005", "Неизвестный контекст '%s'", 1},
    {"E006", "Неизвестный объект/свойство/метод '%s'", 1},
    {"E007", "Неправильное имя поля '%s'", 1},
    {"E008", "Неправильное имя поля результата '%s'", 1},
    {"E009", "Ошибка выполнения функции '%s'", 1},
    {"E010", "Ошибка загрузки DLL '%s'", 1},
    {"E011", "Ошибка загрузки функции из DLL '%s'", 1},
    {"E012", "Указан неправильный номер элемента массива '%s'", 1},
    {"E013", "Указано неправильное имя свойства COM объекта '%s'", 1},
    {"E014", "Указано неправильное имя метода COM объекта '%s'", 1},
    {"E015", "Указано неправильное имя класса COM объекта '%s'", 1},
    {"E016", "Ошибка разбора XML '%s'", 1},
    {"E017", "Ошибка создания/открытия файла '%s'", 1},
    {"E018", "Ошибка создания/открытия таблицы dbf '%s'", 1},
    {"E019", "'%s'", 1},
    {"E020", "Ошибка кодирования текста в формат PDF417. '%s'", 1},
    {"E021", "Указан неверный идентификатор соединения '%s'", 1},
    {"E022", "Ошибка соединения с источником данных'%s'", 1},
    {"E023", "Ошибка соединения с сервером отладчика'%s'", 1},
    {"E024", "Ошибка криптографии '%s'", 1},
    {"W000", "%s", 1},
    {"W001", "Запрос вернул 0 строк результата", 0},
    {"W002", "Использовано значение по умолчанию для понятия '%s'", 1},
    {"W003", "Неправильное значение параметра функции '%s'", 1},
    {"W004", "Ошибка HTTP '%s'", 1},
    {"", "", 0},
};

// The catalogue row of a code (exact comparison), or null; the empty end
// row is never found.
inline const EvalMessageEntry* FindEvalMessage(const char* code)
{
    if (!code || !*code)
        return nullptr;
    for (const EvalMessageEntry& e : kEvalMessages) {
        const char* a = e.code;
        const char* b = code;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*e.code && *a == 0 && *b == 0)
            return &e;
    }
    return nullptr;
}
